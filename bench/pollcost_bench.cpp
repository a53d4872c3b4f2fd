// What a poll costs beside the raw work it cannot avoid, each pair timed side by side in one
// benchmark (sidebyside.h), the ratio as a counter:
// - an unchanged simulated poll against a plain open, read, close and split of the same file;
// - an unchanged poll through the driver emulator against one stat of its scenario and the
//   comparison of 256 values;
// - a changed simulated poll with the circuit view's refresh of 32 nodes against a plain read,
//   parse and colouring of the same file.
// The unchanged polls run on files older than the caches' stamp slack, as installed files are.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_installation.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "elements/iconloader.h"
#include "form/manualuiloop.h"
#include "shell/quvdiagdisplay_p.h"
#include "sidebyside.h"

namespace quv::bench {
namespace {

// The least a reader of the simulation file does: open it, read to its end, close it, and split
// the bytes into fields (commas and line ends separate, blanks around a field dropped).
class PlainReader {
public:
    bool read(const char* path)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        std::size_t size = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer_.data() + size, buffer_.size() - size);
            if (n <= 0) break;
            size += static_cast<std::size_t>(n);
        }
        ::close(fd);
        split(std::string_view(buffer_.data(), size));
        return true;
    }
    const std::vector<std::string_view>& fields() const noexcept { return fields_; }

private:
    void split(std::string_view s)
    {
        fields_.clear();
        std::size_t start = 0;
        for (std::size_t i = 0; i <= s.size(); ++i) {
            if (i < s.size() && s[i] != ',' && s[i] != '\r' && s[i] != '\n') continue;
            std::string_view f = s.substr(start, i - start);
            while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.remove_prefix(1);
            while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.remove_suffix(1);
            if (!f.empty()) fields_.push_back(f);
            start = i + 1;
        }
    }
    std::array<char, 65536> buffer_{};
    std::vector<std::string_view> fields_;
};

// ... and what a plain display does with the fields: the count, the values as numbers, each
// node's state from its four input bytes and its colour.
class PlainColourer {
public:
    bool colour(const std::vector<std::string_view>& fields)
    {
        if (fields.size() < 2) return false;
        const std::string_view countField = fields[1].substr(fields[1].find('=') + 1);
        int count = 0;
        std::from_chars(countField.data(), countField.data() + countField.size(), count);
        values_.clear();
        for (std::size_t i = 2; i < fields.size(); ++i) {
            int v = 0;
            std::from_chars(fields[i].data(), fields[i].data() + fields[i].size(), v);
            values_.push_back(v);
        }
        count = std::clamp(count, 0, 32);
        if (values_.size() < static_cast<std::size_t>(4 + 6 * count + 6)) return false;
        for (int i = 0; i < count; ++i) {
            const int* node = values_.data() + 4 + 6 * i;
            const int a1 = node[1], a2 = node[2], b1 = node[3], b2 = node[4];
            const int state = (a1 & a2 & b1 & b2) == 0xFF ? 0 : (a1 != b1 || a2 != b2) ? 2 : 1;
            colours_[static_cast<std::size_t>(i)] = kPalette[static_cast<std::size_t>(state)];
        }
        benchmark::DoNotOptimize(colours_.data());
        return true;
    }

private:
    static constexpr std::array<int32_t, 3> kPalette = {0x00FF00, 0x00FFFF, 0x0000FF};
    std::vector<int> values_;
    std::array<int32_t, 32> colours_{};
};

std::string simulationPath() { return installation().simulationFile().string(); }

void settleOnDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::close(fd);
}

void BM_UnchangedSimulatedPollVsPlainRead(benchmark::State& state)
{
    installation().writeSimulation(image32());
    installation().waitUntilAged();
    QuvGlobal().bSimData = true;
    auto circuit = std::make_unique<QuvCircuit>();
    circuit->SetDataType(true);
    Collection<QuvNode> data;
    if (circuit->DiagRead(data) != DiagClass::kChanged) state.SkipWithError("first read did not count as changed");
    const std::string path = simulationPath();
    PlainReader plain;
    sideBySide(
        state,
        [&] {
            if (circuit->DiagRead(data) != DiagClass::kUnchanged) state.SkipWithError("read did not count as unchanged");
        },
        [&] {
            if (!plain.read(path.c_str())) state.SkipWithError("simulation file not read");
            benchmark::DoNotOptimize(plain.fields().data());
        });
}
BENCHMARK(BM_UnchangedSimulatedPollVsPlainRead)->UseManualTime();

class NoIcons : public elements::IconLoader {
public:
    bool load(const std::string&) override { return true; }
};

// A display started in simulation on the installation's 32-node file, aged as an installed one
// is (only the simulation file changes later): the compact layout of 32 node elements, the
// circuit view, polled by its timer.
struct SimulatedDisplay {
    SimulatedDisplay()
    {
        installation().writeSimulation(image32());
        installation().waitUntilAged();
        resetQuvGlobal();
        shell::DisplayServices s;
        s.icons = &icons;
        display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
        display->InitQuv(true);
    }
    int16_t tick()
    {
        loop.tick(display->form().Timer1);
        return display->pollOutcome().result;
    }
    // Laid out and polled once, or the benchmark skipped with the reason.
    bool started(benchmark::State& state)
    {
        if (display->form().QuvDiagNode.UBound() != 32) {
            state.SkipWithError("the circuit was not laid out");
            return false;
        }
        tick();
        return true;
    }
    NoIcons icons;
    form::ManualUiLoop loop;
    std::unique_ptr<shell::QuvDiagDisplay> display;
};

// The same through the display's poll timer: the tick, the read and its outcome.
void BM_UnchangedSimulatedTickVsPlainRead(benchmark::State& state)
{
    SimulatedDisplay d;
    if (!d.started(state)) return;
    const std::string path = simulationPath();
    PlainReader plain;
    sideBySide(
        state,
        [&] {
            if (d.tick() != DiagClass::kUnchanged) state.SkipWithError("tick did not read unchanged data");
        },
        [&] {
            if (!plain.read(path.c_str())) state.SkipWithError("simulation file not read");
            benchmark::DoNotOptimize(plain.fields().data());
        });
}
BENCHMARK(BM_UnchangedSimulatedTickVsPlainRead)->UseManualTime();

// Node 1's first input byte toggles between the subject's ticks; the tick reads the changed file
// and refreshes the circuit view of 32 nodes. The peer reads, parses and colours a file just as
// freshly written (a third variant, so that the tick still finds a change each time). Both files
// are on the disk before they are read, as a file written a poll period earlier is: the
// writing's own disk work stays out of the measured reads.
void BM_ChangedSimulatedPollRefreshVsPlain(benchmark::State& state)
{
    SimulatedDisplay d;
    if (!d.started(state)) return;
    const std::string path = simulationPath();
    PlainReader plain;
    PlainColourer colourer;
    int variant = 0;
    const auto rewrite = [&](int v) {
        installation().writeSimulation(image32(v));
        settleOnDisk(path);
    };
    sideBySide(
        state, [&] { rewrite(variant ^= 1); },
        [&] {
            if (d.tick() != DiagClass::kChanged) state.SkipWithError("tick did not read changed data");
        },
        [&] { rewrite(2); },
        [&] {
            if (!plain.read(path.c_str()) || !colourer.colour(plain.fields())) state.SkipWithError("simulation file not read");
        });
}
BENCHMARK(BM_ChangedSimulatedPollRefreshVsPlain)->UseManualTime();

void BM_UnchangedEmulatorPollVsStat(benchmark::State& state)
{
    installation().writeEmulator(image32(), true);
    installation().waitUntilAged();
    QuvGlobal().bSimData = false;
    NoPause sleeper;
    CircuitServices s;
    s.makeDriver = [] { return platform::openDriverLibrary(QUVFUNC_EMU_PATH); };
    s.sleeper = &sleeper;
    auto circuit = std::make_unique<QuvCircuit>(s);
    if (circuit->iInitOk != 0 || circuit->iExistNode != 32) state.SkipWithError("emulator did not start with 32 nodes");
    Collection<QuvNode> data;
    if (circuit->DiagRead(data) != DiagClass::kChanged) state.SkipWithError("first read did not count as changed");
    const std::string scenario = (installation().root() / "emu/scenario.ini").string();
    std::vector<int32_t> a = image32(), b = image32();
    a.resize(platform::kDriverImageSize);
    b.resize(platform::kDriverImageSize);
    sideBySide(
        state,
        [&] {
            if (circuit->DiagRead(data) != DiagClass::kUnchanged) state.SkipWithError("read did not count as unchanged");
        },
        [&] {
            struct stat st {};
            benchmark::DoNotOptimize(::stat(scenario.c_str(), &st));
            benchmark::DoNotOptimize(a.data());
            benchmark::DoNotOptimize(b.data());
            const bool same = std::equal(a.begin() + 1, a.end(), b.begin() + 1);
            benchmark::DoNotOptimize(same);
        });
}
BENCHMARK(BM_UnchangedEmulatorPollVsStat)->UseManualTime();

}  // namespace
}  // namespace quv::bench
