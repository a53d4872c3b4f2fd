/*
 * Turns what a display reports into events of the change history and, when a path is given, keeps
 * them in a CSV file as well. A start drops the baseline and takes a new one, changed reads are
 * compared with the image before, and liveness is recorded on its own path. onChange runs after
 * the ring may have changed, so that a view can refresh.
 */
#include "history/historyrecorder.h"

#include <chrono>
#include <optional>

#include "diagnosis/quvcircuit.h"
#include "history/changehistory.h"
#include "history/circuitimage.h"
#include "history/firstoutobserver.h"
#include "history/historycsv.h"
#include "history/tilestate.h"
#include "shell/quvdiagdisplay.h"
#include "support/language.h"

namespace quv::history {

namespace {

// A key that comes back unchanged, or a lookup that throws, counts as no translation and gives the
// English text.
std::string textOf(const char* key, const char* english)
{
    try {
        const std::string t = GetDBString(key);
        return t == key ? std::string(english) : t;
    } catch (...) {
        return english;
    }
}

}  // namespace

struct HistoryRecorder::Private {
    explicit Private(std::size_t capacity) : history(capacity) {}
    ChangeHistory history;
    std::optional<HistoryFile> file;
    // Only the changes of liveness are events; a new reason while not live is none.
    std::optional<bool> wasLive;
    // Not owned: it must stay alive while reads arrive, or be unset with followFirstOut(nullptr).
    const FirstOutObserver* firstOut = nullptr;
};

HistoryRecorder::HistoryRecorder(std::size_t capacity, std::filesystem::path file,
                                 std::function<void(const std::string&)> fileFailed)
    : d(std::make_unique<Private>(capacity))
{
    // The circuit's own events in the display's language from the first; the inputs' names
    // come with the model at the start.
    d->history.setInputNames({}, textOf("QuvDiagHistProtocol", "error protocol"), textOf("QuvDiagHistLive", "live"));
    if (file.empty()) return;
    d->file.emplace(std::move(file), std::move(fileFailed));
    // With a capacity of 10000 the file is cut to its newest 10000 events here and may grow to
    // 11000 before a write cuts it again. A failed start returns no events, so nothing is adopted.
    d->history.adopt(d->file->start(d->history.capacity()));
    // Set only after the adoption, so that events just read from the file cannot be written to it
    // again.
    d->history.onEvent = [this](const HistoryEvent& e) { d->file->write(e); };
}

HistoryRecorder::~HistoryRecorder() = default;

const ChangeHistory& HistoryRecorder::history() const noexcept { return d->history; }

void HistoryRecorder::adopt(std::vector<HistoryEvent> events)
{
    if (events.empty()) return;
    d->history.adopt(std::move(events));
    changed();
}

void HistoryRecorder::followFirstOut(const FirstOutObserver* firstOut) noexcept { d->firstOut = firstOut; }

void HistoryRecorder::changed()
{
    if (onChange) onChange();
}

void HistoryRecorder::started(const shell::QuvDiagDisplay& display)
{
    // A new start is compared with nothing: its first read is the baseline.
    d->history.restart();
    if (const QuvCircuit* c = display.circuit()) {
        nameInputs(d->history, *c);
        addRead(display);
    }
    // The baseline read adds no event, so addRead stays quiet and the start is announced here.
    changed();
}

void HistoryRecorder::changedRead(const shell::QuvDiagDisplay& display)
{
    if (display.circuit()) addRead(display);
}

void HistoryRecorder::addRead(const shell::QuvDiagDisplay& display)
{
    const auto at = readTimeOf(display);
    const auto shown = [&display](int16_t n) { return tileState(display, n); };
    // fixedBy compares times for equality, so it gets the very time the image carries. The
    // observer must have judged this read already, otherwise the list is empty and no event is
    // flagged.
    const std::vector<int16_t> firstOut = d->firstOut ? d->firstOut->fixedBy(at) : std::vector<int16_t>{};
    if (d->history.addRead(imageOf(*display.circuit(), at, shown), firstOut) > 0) changed();
}

void HistoryRecorder::liveChanged(const shell::QuvDiagDisplay&, const shell::LiveState& state)
{
    // An empty wasLive equals neither value, so the first report is recorded even when it is not
    // live.
    if (d->wasLive == state.live) return;
    d->wasLive = state.live;
    d->history.addLive(state.live, std::chrono::system_clock::now());
    changed();
}

}  // namespace quv::history
