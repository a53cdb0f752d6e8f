#!/usr/bin/env bash
# scripts/perf.sh — builds a Release tree, runs the benchmarks and the frame-stall measurements, measures the
# module's static data and heap, and writes docs/performance.md from the results.
#
# Environment: PERF_BUILD_DIR (default build-perf), PERF_MIN_TIME (seconds per micro-benchmark, default 0.5),
# PERF_REPETITIONS (default 5; the table shows the median), PERF_OUT (default docs/performance.md).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${PERF_BUILD_DIR:-build-perf}
MIN_TIME=${PERF_MIN_TIME:-0.5}
REPS=${PERF_REPETITIONS:-5}
OUT=${PERF_OUT:-docs/performance.md}
RESULTS=$BUILD/perf-results
BENCH=$BUILD/bench/flotilla_bench

if ! command -v heaptrack >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq heaptrack >/dev/null || true
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target flotilla_bench flotilla >/dev/null
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
MANIFEST=$RESULTS/manifest.tsv
: >"$MANIFEST"

# Every run goes into the manifest with the command line that produced it; the table names that command.
# The benchmarks run from a scratch directory: they write logs and configuration trees into their own.
SCRATCH=$(mktemp -d /tmp/flotilla-perf-XXXXXX)
trap 'rm -rf "$SCRATCH"' EXIT
ABS_BENCH=$(realpath "$BENCH")
ABS_RESULTS=$(realpath "$RESULTS")

bench() {  # id, filter, extra flags...
  local id=$1 filter=$2
  shift 2
  local shown="$BENCH --benchmark_filter='$filter' $*"
  echo "== $id: $shown"
  (cd "$SCRATCH" && "$ABS_BENCH" --benchmark_filter="$filter" --benchmark_format=json \
      --benchmark_out="$ABS_RESULTS/$id.json" --benchmark_out_format=json "$@" >/dev/null)
  printf '%s\t%s\t%s\n' "$id" "$id.json" "$shown" >>"$MANIFEST"
}

MICRO=(--benchmark_min_time="$MIN_TIME" --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true)

bench idle '^BM_IdleFrame(Disconnected|Connected)$' "${MICRO[@]}"
bench poll '^BM_FrameWithPoll/' "${MICRO[@]}"
bench dispatch '^BM_DispatchLines/' "${MICRO[@]}"
bench handle '^BM_HandleTelemetry(Absolute|Relative)$' "${MICRO[@]}"
bench send '^BM_SendTelemetry200Vessels$' "${MICRO[@]}"
bench resolve '^BM_(ResolveClass(Present|Missing)|LiteralWalk(Present|Missing))$' "${MICRO[@]}"
bench ratio '^BM_ResolveClassRatio/' --benchmark_min_time=2 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
bench log '^BM_(LogPiece|AddLine)$' "${MICRO[@]}"
# The stall runs are fixed runs of frames; three of them, and the table shows the worst.
# The network stalls run 60 s of real-time frames each.
bench stall_connect '^BM_Stall(BlackHoledServer|SlowNameLookup|ServerNotReading)/'
bench stall_class '^BM_StallClassResolution/' --benchmark_repetitions=3
bench stall_peers '^BM_StallNineteenPeers' --benchmark_repetitions=3

# Memory: the module's static data, and every heap allocation made under the module's own functions during a
# busy run (19 peers, and full reads of the socket), recorded by heaptrack.
LIB=$BUILD/libflotilla.so
size -A "$LIB" >"$RESULTS/size.txt"
printf '%s\t%s\t%s\n' size size.txt "size -A $LIB" >>"$MANIFEST"
nm -C -S --size-sort --radix=d "$LIB" | awk '$3 ~ /^[bBdD]$/' | tail -12 >"$RESULTS/nm.txt"
printf '%s\t%s\t%s\n' nm nm.txt "nm -C -S --size-sort --radix=d $LIB (data and bss symbols)" >>"$MANIFEST"
if command -v heaptrack >/dev/null 2>&1; then
  HFILTER='^BM_StallNineteenPeers|^BM_FrameWithPoll/2|^BM_StallBlackHoledServer'
  (cd "$SCRATCH" && FLOTILLA_STALL_SECONDS=12 heaptrack -o "$ABS_RESULTS/heap" "$ABS_BENCH" --benchmark_filter="$HFILTER" \
      --benchmark_min_time=0.05 >"$ABS_RESULTS/heaptrack.log" 2>&1)
  HEAP=$(ls "$RESULTS"/heap.*)
  for cost in allocations peak leaked; do
    heaptrack_print -f "$HEAP" --flamegraph-cost-type "$cost" -F "$RESULTS/heap-$cost.txt" >/dev/null
  done
  printf '%s\t%s\t%s\n' heap heap-allocations.txt \
    "heaptrack $BENCH --benchmark_filter='$HFILTER' --benchmark_min_time=0.05; heaptrack_print --flamegraph-cost-type allocations|peak|leaked" \
    >>"$MANIFEST"
fi

python3 scripts/perf_table.py "$RESULTS" >"$OUT"
echo "Wrote $OUT"
