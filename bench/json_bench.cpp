// The JSON writer of the form dump and of quvdiag-cli: texts (plain, with umlauts, with bytes
// that are no UTF-8) and one dump-sized object of numbers, fractions and texts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "support/json.h"

namespace quv::bench {
namespace {

void textBench(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) benchmark::DoNotOptimize(jsonString(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK_CAPTURE(textBench, ascii, std::string("Node 10: Icon file cannot be loaded \"C:\\DOV\\Roboter\\Icons\""));
BENCHMARK_CAPTURE(textBench, umlauts, std::string("T\xc3\xbcrschalter der Zelle, zwei Kan\xc3\xa4le, Stra\xc3\x9f" "e \xe2\x82\xac"));
BENCHMARK_CAPTURE(textBench, notUtf8, std::string("Gr\xfc\xdf" "e aus der Zelle \xff\xfe und weiter"));

// About the members of a dump of the circuit view: 40 widgets of 25 properties.
void BM_DumpSizedObject(benchmark::State& state)
{
    for (auto _ : state) {
        JsonWriter w;
        w.beginObject().key("dump").beginObject();
        for (int e = 0; e < 40; ++e) {
            w.key("QuvDiagNode(" + std::to_string(e) + ").Shape1").beginObject();
            w.key("Kind").value("Shape").key("Visible").value(true);
            for (int p = 0; p < 10; ++p) w.key("Left").value(static_cast<double>(e * 120 + p) * 1.5);
            for (int p = 0; p < 10; ++p) w.key("BackColor").value(int64_t{2147483663} + p);
            w.key("Caption").value("T\xc3\xbcr 1").key("FontSize").value(8.25).key("Parent").null();
            w.endObject();
        }
        w.endObject().key("focus").value("grdGlobal").endObject();
        benchmark::DoNotOptimize(w.str());
    }
}
BENCHMARK(BM_DumpSizedObject);

}  // namespace
}  // namespace quv::bench
