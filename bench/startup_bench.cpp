// Start-up to the first picture, as whole processes in turn: the operator program on the
// example cell started with --snapshot (settings, catalogue, model, window, layout, its first
// picture painted and written as a PNG file) beside a minimal Qt window that writes its first
// picture of the same size the same way (minimal_window.cpp). Each pair runs the two one after
// the other, the order changing from pair to pair; the counters are the medians: host_ms and
// peer_ms the wall time of a run, ratio the pairs' wall-time ratio, cpu_ratio their CPU-time
// ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "child_runs.h"
#include "figures.h"

namespace quv::bench {
namespace {

namespace fs = std::filesystem;

// A copy of the example cell in a temporary folder, its settings naming the catalogues of the
// source tree, so that the program finds everything as installed.
class ExampleCell {
public:
    ExampleCell()
    {
        std::string pattern = (fs::temp_directory_path() / "quvdiag-startup-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        root_ = pattern;
        std::error_code ec;
        fs::copy(QUVDIAG_EXAMPLES_DIR "/cell", root_ / "cell", fs::copy_options::recursive, ec);
        std::ofstream(root_ / "cell" / "quvdiag.conf", std::ios::trunc)
            << "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=en\nCatalogues=" QUVDIAG_SOURCE_DIR "/data/lang\n";
    }
    ~ExampleCell()
    {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    ExampleCell(const ExampleCell&) = delete;
    ExampleCell& operator=(const ExampleCell&) = delete;

    bool ready() const { return fs::exists(root_ / "cell" / "quvdiag.conf"); }
    std::string settings() const { return (root_ / "cell" / "quvdiag.conf").string(); }
    std::string picture(const char* name) const { return (root_ / name).string(); }

private:
    fs::path root_;
};

// The width and height a PNG file declares (its header chunk), 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> pngSize(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[1] != 'P' || head[12] != 'I') return {0, 0};
    const auto be = [&](int at) {
        return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) | uint32_t{head[at + 3]};
    };
    return {be(16), be(20)};
}

void BM_StartupVsMinimalWindow(benchmark::State& state)
{
    const ExampleCell cell;
    if (!cell.ready()) {
        state.SkipWithError("the example cell could not be copied");
        return;
    }
    const std::vector<std::string> host = {QUVDIAG_HOST_PATH, "--config", cell.settings(), "--sim", "--snapshot", cell.picture("host.png")};
    const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen"};
    // The peer's window takes the size of the program's; both run once before the pairs are
    // timed, so that neither pays for a cold file cache.
    if (runToEnd(host, offscreen).status != 0) {
        state.SkipWithError("quvdiag-host --snapshot failed");
        return;
    }
    const auto [width, height] = pngSize(cell.picture("host.png"));
    if (width == 0) {
        state.SkipWithError("quvdiag-host wrote no PNG file");
        return;
    }
    const std::vector<std::string> peer = {QUVDIAG_MINIMAL_WINDOW_PATH, std::to_string(width) + "x" + std::to_string(height),
                                           cell.picture("peer.png")};
    if (runToEnd(peer, offscreen).status != 0) {
        state.SkipWithError("the minimal window failed");
        return;
    }
    std::vector<double> hostWall, peerWall, ratios, cpuRatios;
    bool hostFirst = true;
    for (auto _ : state) {
        Run a, b;
        if (hostFirst) {
            a = runToEnd(host, offscreen);
            b = runToEnd(peer, offscreen);
        } else {
            b = runToEnd(peer, offscreen);
            a = runToEnd(host, offscreen);
        }
        hostFirst = !hostFirst;
        if (a.status != 0 || b.status != 0) {
            state.SkipWithError("a run failed");
            break;
        }
        hostWall.push_back(a.wallSeconds);
        peerWall.push_back(b.wallSeconds);
        ratios.push_back(a.wallSeconds / b.wallSeconds);
        cpuRatios.push_back(a.cpuSeconds / b.cpuSeconds);
    }
    state.counters["host_ms"] = median(hostWall) * 1e3;
    state.counters["peer_ms"] = median(peerWall) * 1e3;
    state.counters["ratio"] = median(ratios);
    state.counters["cpu_ratio"] = median(cpuRatios);
    state.counters["pairs"] = static_cast<double>(ratios.size());
}
BENCHMARK(BM_StartupVsMinimalWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quv::bench

BENCHMARK_MAIN();
