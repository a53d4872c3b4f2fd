// Scripts of host operations: runs them against a headless control on the manual UI loop (or
// another program's control), one command per line, and prints what the host would see as JSON
// lines. docs/cli.md lists the commands.
#include <charconv>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "control/displaylistener.h"
#include "control/viewtype.h"
#include "diagnosis/quvglobal.h"
#include "diagnosis/simulationfile.h"
#include "form/dump.h"
#include "form/manualuiloop.h"
#include "platform/logger.h"
#include "platform/filereplace.h"
#include "platform/platform.h"
#include "history/historycsv.h"
#include "shell/liveness.h"
#include "platform/textfile.h"
#include "script/modeljson.h"
#include "script/script.h"
#include "script/scriptfirstout.h"
#include "shell/quvdiagdisplay_p.h"
#include "support/failure.h"
#include "support/guarded.h"
#include "support/json.h"
#include "support/text.h"

namespace quv::script {

namespace {

namespace fs = std::filesystem;

using Words = std::vector<std::string>;

// Each line is flushed at once, so a program reading the output through a pipe sees an event or
// result before the next command runs.
void printLine(std::ostream& out, const JsonWriter& w) { out << w.str() << "\n" << std::flush; }


// The host's side: prints every event and, in its CloseView handler, writes iViewType as the
// script asked.
class ScriptHost : public control::DisplayListener {
public:
    ScriptHost(std::ostream& out, shell::QuvDiagDisplay& display) : out_(out), display_(display) {}

    void ConfView() override { event("ConfView"); }
    void StateView() override { event("StateView"); }
    void ErrView() override { event("ErrView"); }
    void QuvDiagError() override { event("QuvDiagError"); }
    void CloseView(int16_t& ViewType) override
    {
        // The event is printed before anything is written back, so it shows the view type as the
        // control passed it. The answer goes through setiViewType; the ViewType reference itself
        // is left as it came.
        JsonWriter w;
        w.beginObject().key("event").value("CloseView").key("ViewType").value(ViewType).endObject();
        printLine(out_, w);
        // keep is tested before value, so it wins over both a set value and the default rule.
        if (keep) return;
        if (value) display_.setiViewType(*value);
        // As a host normally does: back to the circuit view after a detail view; the start-up
        // codes from kStartupBase on leave the view as the control set it.
        else if (ViewType >= control::kViewConfig && ViewType <= control::kViewError)
            display_.setiViewType(control::kViewCircuit);
    }

    std::optional<int16_t> value;  // what the handler writes; nullopt: the default rule
    bool keep = false;             // write nothing at all

private:
    void event(const char* name)
    {
        JsonWriter w;
        w.beginObject().key("event").value(name).endObject();
        printLine(out_, w);
    }

    std::ostream& out_;
    shell::QuvDiagDisplay& display_;
};

// Holds what lives from one script line to the next: the control, its loop, the host's answer for
// CloseView and the first-out bookkeeping. It works in two modes: with a control of its own, where
// own_ and host_ are filled, or on a borrowed one, where both stay empty and only display_ and
// tick_ lead to the control.
class Script {
public:
    // A headless control of its own on the manual loop, whose events the script prints.
    explicit Script(std::ostream& out)
        : out_(out), own_(std::make_unique<shell::QuvDiagDisplay>(loop_)), display_(*own_),
          tick_([this](form::Timer& t) { loop_.tick(t); }), host_(std::in_place, out, display_), firstOut_(display_)
    {
        // Set only now that host_ exists; the control keeps the address of the object inside the
        // optional, which stays put because a Script is never copied or moved.
        display_.setListener(&*host_);
    }
    // Another program's control: its host hears the events; a tick is delivered through tick.
    Script(std::ostream& out, shell::QuvDiagDisplay& display, std::function<void(form::Timer&)> tick,
           history::PollFeed* feed, history::FirstOutObserver* firstOut)
        : out_(out), display_(display), tick_(std::move(tick)), firstOut_(display_, feed, firstOut)
    {
    }
    ~Script()
    {
        // Members go in reverse order of declaration, so host_ is destroyed while the control of
        // own_ still lives. Without this the control would hold a dangling listener during its own
        // teardown. On a borrowed control host_ is empty and that program's listener is left
        // alone.
        if (host_) display_.setListener(nullptr);
    }
    // A copy would be wrong in three ways: display_ may refer into own_, tick_ captures this, and
    // the control points at host_.
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Runs one line; failures of the operation are printed, wrong usage throws UsageError.
    void run(const std::string& command, const std::string& rest);

private:
    void result(const std::string& op, int64_t v);
    void result(const std::string& op, bool v);
    void failure(const std::string& op, const Failure& f);
    void setProperty(const std::string& name, const std::string& value);
    void onCloseView(const std::string& value);
    void tick(const Words& w);
    void key(const Words& w);
    void scroll(const Words& w);
    void grid(const Words& w);
    void select(const std::string& key);
    void edit(const std::string& text);
    void simfile(const std::string& path);
    void dump(const Words& names);
    void errors();
    void model();
    void outcome();
    void saveOutcome();
    void writeConfigState(JsonWriter& w, const QuvCircuit* c);
    // withTimes adds when the outcome was recorded and how long ago the last good read was.
    void writeLiveness(JsonWriter& w, bool withTimes);

    std::ostream& out_;
    // Must stay declared before own_, which is built on it and has to be destroyed first;
    // display_, host_ and firstOut_ follow for the same reason.
    form::ManualUiLoop loop_;
    std::unique_ptr<shell::QuvDiagDisplay> own_;
    shell::QuvDiagDisplay& display_;
    // The one way a tick reaches the timer: through loop_ on the script's own control, through the
    // caller's function on a borrowed one.
    std::function<void(form::Timer&)> tick_;
    std::optional<ScriptHost> host_;  // only on a control of the script's own
    ScriptFirstOut firstOut_;
};

// Splits at runs of white space, so no empty words arise and there is no quoting. Commands whose
// argument may contain blanks use the untouched rest of the line instead.
Words words(const std::string& text)
{
    Words r;
    std::istringstream in(text);
    for (std::string w; in >> w;) r.push_back(w);
    return r;
}

// Parses into 32 bits first, so that a number too large for int16_t is still read and then refused
// by the range test: 32768 parses but fails, 32767 passes. The whole text has to be used up, so
// "12a" stops at p != end, and empty text or a leading plus sign is refused as well.
int16_t integer(const std::string& what, const std::string& text)
{
    int32_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        throw UsageError{what + " takes a whole number, not '" + text + "'"};
    return static_cast<int16_t>(v);
}

// Truth values as the host writes them: -1 / 0, or true / false.
bool truth(const std::string& what, const std::string& text)
{
    // The text is compared, not a number, so 1 is refused although it would count as true
    // elsewhere.
    if (text == "-1" || equalsIgnoreCase(text, "true")) return true;
    if (text == "0" || equalsIgnoreCase(text, "false")) return false;
    throw UsageError{what + " takes -1 or 0, not '" + text + "'"};
}

// Both bounds are inclusive. usage completes the sentence of the message: for "tick" and "[N]" it
// reads "tick takes [N]".
void expectCount(const std::string& command, const Words& w, std::size_t min, std::size_t max, const char* usage)
{
    if (w.size() < min || w.size() > max) throw UsageError{command + " takes " + usage};
}

// Searches depth first, the element itself before its children, and returns the first exact match,
// case included; nullptr when the subtree has none.
const form::Element* findElement(const form::Element& e, const std::string& name)
{
    if (e.qualifiedName() == name) return &e;
    for (const form::Element* c : e.children())
        if (const form::Element* found = findElement(*c, name)) return found;
    return nullptr;
}

// Looks the command up in a table of lambdas that is built anew on each call, because they capture
// this call's words and rest by reference. None of them may be kept beyond the call.
void Script::run(const std::string& command, const std::string& rest)
{
    const Words w = words(rest);
    const auto none = [&] { expectCount(command, w, 0, 0, "no arguments"); };
    // Insists on exactly one word and turns it into an int16_t; both refusals are usage errors
    // raised before the operation is called.
    const auto number = [&](const char* usage) {
        expectCount(command, w, 1, 1, usage);
        return integer(command, w[0]);
    };
    // Each entry checks its arguments first (usage errors end the script), then acts.
    const std::map<std::string, std::function<void()>> commands = {
        {"InitQuv",
         [&] {
             expectCount(command, w, 1, 1, "-1 or 0");
             const bool sim = truth(command, w[0]);
             display_.InitQuv(sim);
             // Reached only when InitQuv returned normally; a failure thrown by it skips this
             // step.
             firstOut_.started();
         }},
        {"ResetQuv",
         [&] {
             expectCount(command, w, 0, 1, "[N]");
             int16_t data = w.empty() ? int16_t{0} : integer(command, w[0]);
             // Widened on purpose: result is overloaded for int64_t and bool, and a smaller
             // integer converts equally well to either, which would be ambiguous.
             result(command, int64_t{display_.ResetQuv(data)});
         }},
        {"SetCircuit", [&] {
             none();
             result(command, display_.SetCircuit());
         }},
        {"SetNodeConfig", [&] { result(command, display_.SetNodeConfig(number("N"))); }},
        {"SetNext", [&] {
             none();
             display_.SetNext();
         }},
        {"SetPrevious", [&] {
             none();
             display_.SetPrevious();
         }},
        {"SetTop", [&] {
             none();
             display_.SetTop();
         }},
        {"SetBottom", [&] {
             none();
             display_.SetBottom();
         }},
        {"Zoom", [&] {
             none();
             display_.Zoom();
         }},
        {"UnZoom", [&] {
             none();
             display_.UnZoom();
         }},
        {"ShowState", [&] {
             none();
             display_.ShowState();
         }},
        {"ShowErr", [&] {
             none();
             display_.ShowErr();
         }},
        {"ShowConf",
         [&] {
             if (rest.empty()) {
                 display_.ShowConf();
             } else {
                 // The whole rest is one argument, so a name with blanks inside arrives in one
                 // piece.
                 std::string grid = rest;
                 display_.ShowConf(grid);
             }
         }},
        {"SaveConf", [&] {
             none();
             display_.SaveConf();
         }},
        {"ChangeNode",
         [&] {
             int16_t change = number("N");
             display_.ChangeNode(change);
         }},
        {"EditNode", [&] {
             none();
             result(command, display_.EditNode());
         }},
        {"CloseView", [&] {
             none();
             display_.CloseView();
             // Comes after the control has closed the view, and is skipped when closing it failed.
             firstOut_.viewClosed();
         }},
        {"set",
         [&] {
             // Has to come before the next line, which reads w[0].
             if (w.empty()) throw UsageError{"set takes PROPERTY VALUE"};
             // Cuts the property name off the front and keeps the remainder with its inner blanks:
             // "iRowNr  5" loses six characters and is trimmed to "5". This relies on rest
             // starting with the name, which runLines ensures by trimming. A name alone gives an
             // empty value.
             const std::string value(trimBlanks(std::string_view(rest).substr(w[0].size())));
             setProperty(w[0], value);
         }},
        {"on-closeview",
         [&] {
             expectCount(command, w, 1, 1, "VALUE, keep or default");
             onCloseView(w[0]);
         }},
        {"tick", [&] { tick(w); }},
        {"key", [&] { key(w); }},
        {"scroll", [&] { scroll(w); }},
        {"grid", [&] { grid(w); }},
        {"select",
         [&] {
             if (rest.empty()) throw UsageError{"select takes KEY"};
             select(rest);
         }},
        {"edit", [&] { edit(rest); }},
        {"simfile",
         [&] {
             if (rest.empty()) throw UsageError{"simfile takes PATH"};
             simfile(rest);
         }},
        {"dump", [&] { dump(w); }},
        {"errors", [&] {
             none();
             errors();
         }},
        {"model", [&] {
             none();
             model();
         }},
        {"outcome", [&] {
             none();
             outcome();
         }},
        {"saveoutcome", [&] {
             none();
             saveOutcome();
         }},
        {"ack", [&] { none(); firstOut_.acknowledge(); }},
        {"firstout", [&] { none(); firstOut_.print(out_); }},
    };
    // The lookup is exact, case included. An unknown command is a usage error raised outside
    // tryStep, so it ends the script and is not printed as a failure.
    const auto it = commands.find(command);
    if (it == commands.end()) throw UsageError{"unknown command '" + command + "'"};
    // A Failure becomes one output line and the script carries on with its next line.
    tryStep([&] { it->second(); }, [&](const Failure& f) { failure(command, f); });
}

void Script::result(const std::string& op, int64_t v)
{
    JsonWriter w;
    w.beginObject().key("result").beginObject().key("op").value(op).key("value").value(v).endObject().endObject();
    printLine(out_, w);
}

// A separate overload, so that a truth value reaches the writer as a bool and not as a number.
void Script::result(const std::string& op, bool v)
{
    JsonWriter w;
    w.beginObject().key("result").beginObject().key("op").value(op).key("value").value(v).endObject().endObject();
    printLine(out_, w);
}

// Carries the same op name as a result line, so that a reader can match either one to the command
// it answers.
void Script::failure(const std::string& op, const Failure& f)
{
    JsonWriter w;
    w.beginObject().key("failure").beginObject();
    w.key("op").value(op).key("number").value(f.number()).key("description").value(f.description());
    w.endObject().endObject();
    printLine(out_, w);
}

// Runs inside the step of the "set" command, so a failure thrown by a setter is printed with op
// "set", not with the property's name. Values are converted before the setter is called; a
// malformed one leaves the property untouched.
void Script::setProperty(const std::string& name, const std::string& value)
{
    const std::map<std::string, std::function<void()>> properties = {
        {"GraphState", [&] { display_.setGraphState(truth(name, value)); }},
        {"bIsRun", [&] { display_.setbIsRun(truth(name, value)); }},
        {"bErrProt", [&] { display_.setbErrProt(truth(name, value)); }},
        {"iRowNr", [&] { display_.setiRowNr(integer(name, value)); }},
        {"iColNr", [&] { display_.setiColNr(integer(name, value)); }},
        {"iVScale", [&] { display_.setiVScale(integer(name, value)); }},
        {"iHScale", [&] { display_.setiHScale(integer(name, value)); }},
        {"iViewType", [&] { display_.setiViewType(integer(name, value)); }},
        {"cErrColl",
         [&] {
             if (!value.empty()) throw UsageError{"set cErrColl takes no value: it writes an empty list"};
             // A new list each time, so the control shares no list with an earlier "set cErrColl".
             display_.setcErrColl(std::make_shared<Collection<std::string>>());
         }},
        {"logger",
         [&] {
             if (value != "new") throw UsageError{"set logger takes 'new': a new log writer"};
             display_.setLogger(std::make_shared<cLogger>());
         }},
    };
    const auto it = properties.find(name);
    if (it == properties.end()) throw UsageError{"set: unknown property '" + name + "'"};
    it->second();
}

// Stores the answer that ScriptHost::CloseView gives from now on, until the next on-closeview.
// "keep" sets the flag, "default" clears both settings, and a number such as 2 is written at each
// CloseView event.
void Script::onCloseView(const std::string& value)
{
    // On a borrowed control there is no ScriptHost to instruct, so the command is refused.
    if (!host_) throw UsageError{"on-closeview: the program's own host handles CloseView"};
    host_->keep = value == "keep";
    host_->value.reset();
    if (!host_->keep && value != "default") host_->value = integer("on-closeview", value);
}

void Script::tick(const Words& w)
{
    expectCount("tick", w, 0, 1, "[N]");
    // A count of zero or less delivers no tick at all.
    const int16_t n = w.empty() ? int16_t{1} : integer("tick", w[0]);
    // Each tick elapses only if the timer is enabled at that moment.
    for (int16_t i = 0; i < n; ++i) tick_(display_.form().Timer1);
}

void Script::key(const Words& w)
{
    expectCount("key", w, 1, 1, "CODE");
    display_.form().pressKey(integer("key", w[0]), 0);
}

// Both words are checked before the form is touched. The letters are matched in upper case only,
// and the value goes in as the user letting go of the thumb.
void Script::scroll(const Words& w)
{
    expectCount("scroll", w, 2, 2, "H|V VALUE");
    if (w[0] != "H" && w[0] != "V") throw UsageError{"scroll takes H or V, not '" + w[0] + "'"};
    const int16_t v = integer("scroll", w[1]);
    control::DisplayForm& f = display_.form();
    form::ScrollBar& bar = w[0] == "H" ? f.HScroll1 : f.VScroll1;
    bar.userThumbRelease(v);
}

void Script::grid(const Words& w)
{
    expectCount("grid", w, 2, 2, "ROW COL");
    const int16_t r = integer("grid", w[0]);
    const int16_t c = integer("grid", w[1]);
    display_.form().grdGlobal.userClick(r, c);
}

void Script::select(const std::string& key)
{
    form::Tree& tree = display_.form().trvConfQuv;
    // A key no entry has is no entry to click on.
    tree.userClick(tree.find(key));
}

// The text is the rest of the line, so it may contain blanks, and a bare "edit" ends the edit with
// an empty text.
void Script::edit(const std::string& text)
{
    control::DisplayForm& f = display_.form();
    form::Tree& tree = f.trvConfQuv;
    f.userClick(tree);
    // The edit begins as the control begins it (its tree leaves starting to code); the control
    // may refuse it (an entry with children), then nothing is edited.
    if (tree.StartLabelEdit()) tree.EndLabelEdit(text);
}

void Script::simfile(const std::string& path)
{
    const fs::path target = platform::current().mapPath(defaultSimulationFile());
    // Only what the display would read: a FIFO or an oversized file fails here, not at the poll.
    const std::string bytes = platform::readFileBytes(path, platform::limits::kSimulation);
    std::error_code ec;
    // The error code keeps this call from throwing a filesystem error, which is not a Failure. A
    // directory that could not be made is left for the replacement below to report.
    fs::create_directories(target.parent_path(), ec);
    if (!platform::replaceFileAtomically(target, bytes))
        throw Failure(errPathFileAccess, standardDescription(errPathFileAccess) + ": " + target.string());
}

// Without names the dump of the whole form is written as it comes; with names, one object holds an
// entry for each of them, followed by the focus.
void Script::dump(const Words& names)
{
    const control::DisplayForm& f = display_.form();
    if (names.empty()) {
        out_ << form::dumpForm(f) << "\n" << std::flush;
        return;
    }
    JsonWriter w;
    w.beginObject().key("dump").beginObject();
    for (const auto& name : names) {
        const form::Element* e = findElement(f.root(), name);
        // The line is printed only at the end, so a name that is not found gives a failure line
        // and no half-written dump.
        if (!e) throw Failure(errElementMissing, standardDescription(errElementMissing) + ": " + name);
        // dumpElement already returns JSON text; written as a value it would become a quoted
        // string.
        w.key(name).raw(form::dumpElement(*e));
    }
    w.endObject().key("focus");
    if (f.focused()) w.value(f.focused()->qualifiedName());
    else w.null();
    w.endObject();
    printLine(out_, w);
}

void Script::errors()
{
    JsonWriter w;
    w.beginObject().key("cErrColl").beginArray();
    for (const auto& e : *display_.cErrColl()) w.value(e.value);
    w.endArray().endObject();
    printLine(out_, w);
}

// Prints one line with the same top-level keys whether or not a circuit exists: without one,
// fields taken from it are null and its lists are empty. New fields belong at the end, since
// readers may depend on the order of the older ones.
void Script::model()
{
    const QuvCircuit* c = display_.circuit();
    JsonWriter w;
    w.beginObject();
    // Takes a function rather than a value, because the circuit may be read only once c is known
    // not to be null.
    const auto field = [&](const char* name, auto value) {
        w.key(name);
        if (c) w.value(value(*c));
        else w.null();
    };
    field("iMarkedNode", [](const QuvCircuit& m) { return m.iMarkedNode; });
    field("iOPMode", [](const QuvCircuit& m) { return m.iOPMode; });
    field("iInitOk", [](const QuvCircuit& m) { return m.iInitOk; });
    field("iExistNode", [](const QuvCircuit& m) { return m.iExistNode; });
    w.key("bIsRun").value(display_.bIsRun());
    w.key("iViewType").value(display_.iViewType());
    w.key("bErrProt").value(display_.bErrProt());
    w.key("bCircuitBuilt").value(display_.bCircuitBuilt());
    w.key("cNodes").beginArray();
    if (c) {
        for (const auto& e : c->cNodes) {
            w.beginObject();
            writeRecordFields(w, e.value.lDiagData);
            w.endObject();
        }
    }
    w.endArray();
    // Comes from the global record and not from the circuit, so it is written even when c is null.
    writeErrProt(w);
    writeConfigState(w, c);
    writeLiveness(w, false);
    firstOut_.writeField(w);
    w.endObject();
    printLine(out_, w);
}

void Script::outcome()
{
    JsonWriter w;
    w.beginObject();
    writeLiveness(w, true);
    w.endObject();
    printLine(out_, w);
}

// Reports on the latest save as the display keeps it. The SaveConf command prints no result of its
// own, so a script asks here afterwards. Result and problem are given as numeric codes.
void Script::saveOutcome()
{
    const config::SaveOutcome& o = display_.saveOutcome();
    JsonWriter w;
    w.beginObject().key("saveOutcome").beginObject();
    w.key("result").value(static_cast<int16_t>(o.result));
    w.key("name").value(config::saveResultName(o.result));
    w.key("saved").value(o.saved());
    w.key("path").value(o.path);
    w.key("problem").value(static_cast<int16_t>(o.problem));
    w.key("detail").value(o.detail);
    w.key("reason").value(o.reason);
    w.key("text").value(config::saveOutcomeText(o));
    w.endObject().endObject();
    printLine(out_, w);
}

// The latest poll's outcome and the liveness judged from it, after every older field.
void Script::writeLiveness(JsonWriter& w, bool withTimes)
{
    // Writes members into the object the caller has open and leaves it open; model and outcome
    // both use it, so a change here alters both lines.
    const PollOutcome& o = display_.pollOutcome();
    w.key("pollOutcome").beginObject();
    w.key("class").value(static_cast<int16_t>(o.outcome));
    w.key("name").value(outcomeName(o.outcome));
    w.key("result").value(o.result);
    w.key("failureNumber").value(o.failureNumber);
    w.key("protocolCode").value(o.protocolCode);
    w.key("subject").value(o.subject);
    w.key("reason").value(o.reason);
    if (withTimes) {
        w.key("time");
        // A default time point marks an outcome that was never recorded; printed as a time it
        // would pass for a real date in 1970.
        if (o.wallTime == std::chrono::system_clock::time_point{}) w.null();
        else w.value(history::isoTime(o.wallTime));
    }
    w.endObject();
    // Taken once, so that the flag, the reason and its text describe the same moment.
    const shell::LiveState live = display_.liveState();
    w.key("live").value(live.live);
    w.key("notLive").value(static_cast<int16_t>(live.reason));
    w.key("notLiveText").value(shell::notLiveReasonText(live));
    if (withTimes) w.key("sinceGoodReadMs").value(static_cast<int64_t>(live.sinceGoodRead.count()));
}

// The configuration state the model read from QUVDIAG.INI, after the fields above (readers of
// the older lines find those unchanged).
void Script::writeConfigState(JsonWriter& w, const QuvCircuit* c)
{
    for (const char* colour : {"OkColor", "ErrColor", "NRColor", "RobGroupColor"}) {
        w.key(colour);
        // The configuration holds colours as text; they are converted so that the line carries
        // numbers, "255" becoming 255.
        if (c) w.value(static_cast<int32_t>(std::stoi(c->GetConfData("GLOBAL", colour))));
        else w.null();
    }
    w.key("IconPath");
    if (c) w.value(c->GetConfData("GLOBAL", "IconPath"));
    else w.null();
    w.key("bShowHideState");
    if (c) w.value(c->bShowHideState);
    else w.null();
    w.key("cNodeIniData").beginArray();
    if (c) {
        // Paired by position with the values of a record, so names and record fields have to keep
        // the same order and number.
        static constexpr const char* kFields[] = {"ICON", "LABEL1", "LABEL2", "NOTE", "HIDE", "VISSTATE"};
        for (const auto& r : c->cNodeIniData) {
            w.beginObject();
            for (std::size_t f = 0; f < r.value.size(); ++f) w.key(kFields[f]).value(r.value[f]);
            w.endObject();
        }
    }
    w.endArray();
    w.key("iRobNr");
    if (c) w.value(c->iRobNr);
    else w.null();
    w.key("iConfNode");
    if (c) w.value(c->iConfNode);
    else w.null();
}

}  // namespace

namespace {

// Feeds the script line by line until the input ends or a usage error stops it; what earlier lines
// printed stays printed.
int runLines(Script& script, std::istream& in)
{
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the script file.
        ++lineNo;
        // getline leaves the carriage return of a CRLF line in place; it is cut off here, or it
        // could end up in the last argument. The view points into line and is valid only until the
        // next one is read.
        const std::string_view text = trimBlanks(line.ends_with('\r') ? std::string_view(line).substr(0, line.size() - 1) : line);
        // A # starts a comment only as the first character after leading blanks; further on it is
        // part of an argument.
        if (text.empty() || text.front() == '#') continue;
        // "set iRowNr 5" has its first blank at 3, giving the command "set" and the rest "iRowNr
        // 5". Without a blank the position is npos, the command is the whole text and the rest is
        // empty.
        const std::size_t space = text.find_first_of(" \t");
        const std::string command(text.substr(0, space));
        const std::string rest(space == std::string_view::npos ? std::string_view() : trimBlanks(text.substr(space)));
        try {
            script.run(command, rest);
        } catch (const UsageError& e) {
            // Thrown again with the line number in front, which ends the run; later lines are not
            // executed.
            throw UsageError{"script line " + std::to_string(lineNo) + ": " + e.message};
        }
    }
    // Also 0 when operations failed: those show only as failure lines in the output.
    return 0;
}

}  // namespace

// The control lives exactly as long as this call, so nothing set by one script carries over into
// the next.
int runScript(std::istream& in, std::ostream& out)
{
    Script script(out);
    return runLines(script, in);
}

// The display stays the caller's: its listener is not replaced and it outlives the script. The
// caller has to keep it alive for the whole call, since the script holds only a reference.
int runScript(std::istream& in, std::ostream& out, shell::QuvDiagDisplay& display, std::function<void(form::Timer&)> tick,
              history::PollFeed* feed, history::FirstOutObserver* firstOut)
{
    Script script(out, display, std::move(tick), feed, firstOut);
    return runLines(script, in);
}

}  // namespace quv::script
