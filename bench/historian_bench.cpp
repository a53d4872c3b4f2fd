// The historian against real parts: a SQLite file of its own, a PostgreSQL server of its own
// (fsync and full page writes on, as a production server runs), a mosquitto broker on loopback.
//   - BM_Write…: one batch as the writer hands it over every 200 ms at 20,000 events a second
//     (4,000 events of 200 cells and their 200 memories), one transaction; events per second.
//   - BM_QueryDay…: a day of one cell (50,000 events) out of a database of eleven such cells,
//     read whole in time order, as history --cell and a remote cell's window ask for it.
//   - BM_TakeState: the intake's cost of one changed state of 32 nodes (the payload read, the
//     comparison, the events made), on the connection's thread.
//   - BM_HistorianAt1000Cells…: quvdiag-cli historian as a process of its own while 1,000 cells
//     each publish a changed state once a second, each state changing 1 input (1,000 events a
//     second) or 20 (20,000 events a second); its CPU (a share of one core) and its peak memory,
//     and whether it kept up (every change heard and written).
// Without mosquitto or PostgreSQL the benchmarks that need them report an error and go on.
//
// A run asked to be short (--benchmark_min_time below Google Benchmark's default, as CI asks)
// measures the whole program for a few seconds only: a check that nothing broke.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/broker.h"
#include "common/fault_file.h"
#include "common/postgres.h"
#include "common/temp_folder.h"
#include "full_state.h"
#include "historian/cellintake.h"
#include "historian/historystore.h"
#include "mqtt/statepayload.h"
#include "plant_feeder.h"
#include "whole_process.h"

namespace quv::bench {
namespace {

using namespace std::chrono_literals;
using historian::HistoryStore;
using historian::StoredEvent;

bool shortRun = false;

constexpr int kBatchEvents = 4000;
constexpr int kBatchCells = 200;
constexpr int kDayEvents = 50'000;
constexpr int kDayCells = 11;

test::TempFolder& folder()
{
    static test::TempFolder f("quvdiag-historian-bench");
    return f;
}

// The server every PostgreSQL benchmark shares; null when it is not installed or did not start.
test::TestPostgres* server()
{
    static const std::unique_ptr<test::TestPostgres> s = [] {
        if (test::postgresPrograms().empty()) return std::unique_ptr<test::TestPostgres>();
        auto started = std::make_unique<test::TestPostgres>(test::PostgresOptions{.durable = true});
        if (!started->start()) {
            std::cerr << started->why() << "\n";
            started.reset();
        }
        return started;
    }();
    return s.get();
}

test::TestBroker* broker()
{
    static const std::unique_ptr<test::TestBroker> b = [] {
        if (test::brokerProgram().empty()) return std::unique_ptr<test::TestBroker>();
        auto started = std::make_unique<test::TestBroker>();
        if (!started->start()) started.reset();
        return started;
    }();
    return b.get();
}

// A database of its own for each use: a fresh SQLite file, or a fresh database on the server.
std::optional<historian::DatabaseUrl> database(bool postgres, const std::string& name)
{
    if (!postgres) {
        const std::filesystem::path file = folder().path() / (name + ".db");
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + end);
        return historian::parseDatabaseUrl("sqlite:" + file.string(), "/");
    }
    test::TestPostgres* s = server();
    if (!s) return std::nullopt;
    PGconn* c = PQconnectdb(historian::parseDatabaseUrl(s->url(), "/").conninfo.c_str());
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    bool made = PQstatus(c) == CONNECTION_OK;
    for (const std::string& sql : {"DROP DATABASE IF EXISTS " + name, "CREATE DATABASE " + name}) {
        PGresult* r = made ? PQexec(c, sql.c_str()) : nullptr;
        made = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!made) std::cerr << sql << ": " << PQerrorMessage(c) << "\n";
        PQclear(r);
    }
    PQfinish(c);
    if (!made) return std::nullopt;
    return historian::parseDatabaseUrl("postgresql://quvdiag@127.0.0.1:" + std::to_string(s->port()) + "/" + name, "/");
}

// 200 ms of a plant at 20,000 events a second: 20 events of each of 200 cells, their memories.
historian::Batch plantBatch(int round)
{
    historian::Batch b;
    const auto at = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    for (int k = 0; k < kBatchEvents; ++k) {
        const int cell = k % kBatchCells;
        const auto node = static_cast<int16_t>(1 + (k / kBatchCells) % 32);
        const auto input = static_cast<int16_t>(1 + k % 12);
        const auto value = static_cast<int16_t>((round + k) % 2);
        b.events.push_back({cellName(cell), {at, node, input, {}, static_cast<int16_t>(1 - value), value, value}});
    }
    const mqtt::CircuitState full = fullCircuitState();
    for (int cell = 0; cell < kBatchCells; ++cell) {
        historian::CellMemory m;
        m.cell = cellName(cell);
        m.presence = mqtt::CellPresence::Online;
        history::CircuitImage image;
        image.at = at;
        for (const auto& n : full.nodes) image.nodes.push_back({n.inputs, n.displayState});
        m.image = image;
        m.live = true;
        b.cells.push_back(std::move(m));
    }
    return b;
}

void BM_Write(benchmark::State& state, bool postgres)
{
    const auto url = database(postgres, postgres ? "bench_write" : "write");
    if (!url) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    const auto store = historian::openStore(*url, HistoryStore::Use::Intake);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const historian::Batch b = plantBatch(round++);
        state.ResumeTiming();
        store->write(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatchEvents);
}
void BM_WriteSqlite(benchmark::State& state) { BM_Write(state, false); }
void BM_WritePostgres(benchmark::State& state) { BM_Write(state, true); }

// Eleven cells, each 50,000 events over the same day; cell p0005 is the one asked for.
// Filled once per kind: Google Benchmark calls the function again for each count of iterations.
std::optional<historian::DatabaseUrl> dayDatabase(bool postgres, std::chrono::system_clock::time_point day)
{
    static std::optional<historian::DatabaseUrl> made[2];
    std::optional<historian::DatabaseUrl>& url = made[postgres ? 1 : 0];
    if (url) return url;
    url = database(postgres, postgres ? "bench_day" : "day");
    if (!url) return url;
    const auto store = historian::openStore(*url, HistoryStore::Use::Intake);
    for (int cell = 0; cell < kDayCells; ++cell) {
        historian::Batch b;
        for (int k = 0; k < kDayEvents; ++k) {
            const auto at = day + std::chrono::milliseconds(static_cast<int64_t>(k) * 86'400'000 / kDayEvents);
            const auto value = static_cast<int16_t>(k % 2);
            b.events.push_back({cellName(cell),
                                {at, static_cast<int16_t>(1 + k % 32), static_cast<int16_t>(1 + k % 12), {},
                                 static_cast<int16_t>(1 - value), value, value}});
        }
        store->write(b);
    }
    return url;
}

// Eleven cells, each 50,000 events over the same day; cell p0005 is the one asked for.
void BM_QueryDay(benchmark::State& state, bool postgres)
{
    const auto day = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) - std::chrono::days(1);
    const auto url = dayDatabase(postgres, day);
    if (!url) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    const auto store = historian::openStore(*url, HistoryStore::Use::Query);
    std::size_t read = 0;
    for (auto _ : state) {
        std::size_t n = 0;
        store->visitEvents({.cell = cellName(5), .since = day, .until = day + std::chrono::days(1)},
                           [&](const StoredEvent& e) { n += static_cast<std::size_t>(e.event.node > 0); });
        read = n;
    }
    state.counters["events"] = static_cast<double>(read);
    if (read != kDayEvents) state.SkipWithError("the day did not hold the events written");
}
void BM_QueryDaySqlite(benchmark::State& state) { BM_QueryDay(state, false); }
void BM_QueryDayPostgres(benchmark::State& state) { BM_QueryDay(state, true); }

// One changed state of 32 nodes after the one before: read, compared, its event made.
void BM_TakeState(benchmark::State& state)
{
    mqtt::CircuitState s = fullCircuitState();
    std::string payloads[2];
    for (int v = 0; v < 2; ++v) {
        s.nodes[0].inputs[0] = v != 0;
        payloads[v] = mqtt::statePayload("p0000", s);
    }
    historian::CellIntake intake;
    const std::string topic = mqtt::stateTopic("p0000");
    const auto now = std::chrono::system_clock::now();
    const auto steady = std::chrono::steady_clock::now();
    std::size_t k = 0, events = 0;
    for (auto _ : state) {
        historian::Batch b;
        intake.take(topic, payloads[k++ % 2], now, steady, b);
        events += b.events.size();
    }
    state.counters["events_per_state"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
}

std::size_t storedEvents(const historian::DatabaseUrl& url)
{
    std::size_t n = 0;
    historian::openStore(url, HistoryStore::Use::Query)->visitEvents({}, [&](const StoredEvent& e) {
        n += static_cast<std::size_t>(e.event.input > 0);
    });
    return n;
}

// The cells the historian remembers so far; 0 before it made the database.
std::size_t cellsRemembered(const historian::DatabaseUrl& url)
{
    try {
        return historian::openStore(url, HistoryStore::Use::Query)->cellMemories().size();
    } catch (const historian::StoreFailure&) {
        return 0;
    }
}

// The historian as it runs at a plant: its own process, the cells' states through the broker.
void BM_HistorianAt1000Cells(benchmark::State& state, bool postgres, int changes)
{
    test::TestBroker* b = broker();
    const auto url = database(postgres, (postgres ? "bench_plant_" : "plant_") + std::to_string(changes));
    if (!b || !url) {
        state.SkipWithError(!b ? "no mosquitto broker" : "no PostgreSQL server");
        return;
    }
    mqtt::MqttSettings settings;
    settings.port = b->port();
    settings.clientId = "quvdiag-bench-feeder-" + std::to_string(::getpid());
    PlantFeeder feeder(settings, changes);
    if (!test::eventually([&] { return feeder.connected(); }, 5000ms) || !feeder.sendFirst()) {
        state.SkipWithError("the plant's first states were not acknowledged");
        return;
    }
    const std::filesystem::path conf = folder().write(
        std::string(postgres ? "pg-" : "sqlite-") + std::to_string(changes) + ".conf",
        "[MQTT]\nHost=127.0.0.1\nPort=" + std::to_string(b->port()) + "\nClientId=quvdiag-bench-" + std::to_string(::getpid()) +
            (postgres ? "-pg-" : "-sqlite-") + std::to_string(changes) + "\n[History]\nDatabase=" +
            (url->kind == historian::StoreKind::Sqlite ? "sqlite:" + url->path.string() : url->conninfo) + "\n");
    const double warmup = shortRun ? 1 : 5, window = shortRun ? 3 : 60;
    for (auto _ : state) {
        WholeProcess historian({QUVDIAG_CLI_PATH, "--config", conf.string(), "historian"});
        // Subscribed, and every cell's retained state taken as its baseline: from now on each
        // state the feeder paces is one event to keep.
        if (!test::eventually([&] { return cellsRemembered(*url) >= kCells; }, 30000ms)) {
            state.SkipWithError("the historian did not take the plant's retained states");
            return;
        }
        feeder.startPace();
        std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
        const uint64_t paced0 = feeder.paced();
        const auto cpu0 = historian.cpuSample();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(window));
        const auto cpu1 = historian.cpuSample();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t rss = historian.peakResidentBytes();
        feeder.stopPace();
        const uint64_t paced = feeder.paced();
        if (!historian.running()) {
            state.SkipWithError("the historian ended during the measurement");
            return;
        }
        // Every paced state changes its inputs: kept up when each change is an event written.
        const uint64_t expected = paced * static_cast<uint64_t>(changes);
        std::size_t stored = 0;
        const bool keptUp = test::eventually([&] { return (stored = storedEvents(*url)) >= expected; }, 60000ms);
        historian.stop();
        state.counters["states_per_s"] = static_cast<double>(paced - paced0) / wall;
        state.counters["events_per_s"] = static_cast<double>((paced - paced0) * static_cast<uint64_t>(changes)) / wall;
        state.counters["cpu_pct"] = cpuPercent(cpu0, cpu1, wall);
        state.counters["peak_rss_MiB"] = static_cast<double>(rss) / (1024.0 * 1024.0);
        state.counters["states_paced"] = static_cast<double>(paced);
        state.counters["events_stored"] = static_cast<double>(stored);
        state.counters["kept_up"] = keptUp ? 1 : 0;
        state.counters["load_avg"] = loadAverage();
        state.SetIterationTime(wall);
    }
}

}  // namespace
}  // namespace quv::bench

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0) quv::bench::shortRun = std::atof(argv[i] + 21) < 0.5;
    benchmark::Initialize(&argc, argv);
    using namespace quv::bench;
    benchmark::RegisterBenchmark("BM_WriteSqlite", BM_WriteSqlite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WritePostgres", BM_WritePostgres)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_QueryDaySqlite", BM_QueryDaySqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_QueryDayPostgres", BM_QueryDayPostgres)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_TakeState", BM_TakeState)->Unit(benchmark::kMicrosecond);
    for (const int changes : {1, 20})
        for (const bool postgres : {false, true})
            benchmark::RegisterBenchmark(("BM_HistorianAt1000Cells" + std::string(postgres ? "Postgres" : "Sqlite") + "/changes:" +
                                          std::to_string(changes)).c_str(),
                                         BM_HistorianAt1000Cells, postgres, changes)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
