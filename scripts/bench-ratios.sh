#!/usr/bin/env bash
# Every speed ratio of the benchmarks in one run, one line each with its counters, and the
# machine's load before and after: scripts/bench-ratios.sh [BUILD]. The idle benchmark needs
# mosquitto (it says so and is skipped without it).
set -u
bench="${1:-build}/bench"
[ -x "$bench/quvdiag_bench" ] || { echo "bench-ratios: no benchmarks in $bench (configure with -DQUVDIAG_BENCH=ON)" >&2; exit 2; }
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
run() {
  local program="$1" filter="$2"
  shift 2
  "$bench/$program" --benchmark_filter="$filter" "$@" 2>/dev/null | grep -E '^BM_' | sed "s/^/$program /"
}
run quvdiag_plant_bench 'BM_PlantAt1000CellsWholePrograms'
run quvdiag_history_bench 'BM_HostHistoryWholePrograms'
run quvdiag_bench 'VsPlain|VsStat|VsDurable|PollRefreshVs|BM_ScenarioMemory'
run quvdiag_widget_bench 'BM_CompactRepaintVsPeer'
run quvdiag_startup_bench 'BM_StartupVsMinimalWindow' --benchmark_min_time=3
run quvdiag_idle_bench 'BM_IdlePublishingHostVsTimer' --benchmark_min_time=10
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
