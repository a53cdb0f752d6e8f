#!/usr/bin/env bash
# scripts/fuzz.sh — builds the libFuzzer targets (fuzz/, into build-fuzz/) and runs each for SECONDS (default 30),
# two at a time, on a copy of its seed corpus. Exits non-zero when any target finds a crash, a broken
# invariant, a time-out or a leak; the failing inputs are kept in build-fuzz/findings/.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]      (targets: dispatch telemetry settings console scenario script)
#
# Environment: BUILD_DIR (default build-fuzz), FUZZ_JOBS (targets run at once, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

SECONDS_EACH=${1:-30}
shift || true
TARGETS=("$@")
((${#TARGETS[@]})) || TARGETS=(dispatch telemetry settings console scenario script)
BUILD_DIR=${BUILD_DIR:-build-fuzz}
JOBS=${FUZZ_JOBS:-2}

if ! [[ $SECONDS_EACH =~ ^[0-9]+$ ]] || ((SECONDS_EACH < 1)); then
  echo "usage: $0 [SECONDS] [TARGET...]" >&2
  exit 2
fi

install_packages() {
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing: $* (run as root to install them)" >&2
    exit 1
  fi
  echo "Installing: $*"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
}

# The tools (cairo for the host program's snapshot code, which the script runner links), then a libFuzzer
# hello world: Debian ships the fuzzer runtime in libclang-rt-NN-dev.
needed=()
command -v clang++ >/dev/null 2>&1 || needed+=(clang)
command -v cmake >/dev/null 2>&1 || needed+=(cmake)
command -v ninja >/dev/null 2>&1 || needed+=(ninja-build)
command -v pkg-config >/dev/null 2>&1 || needed+=(pkg-config)
pkg-config --exists cairo 2>/dev/null || needed+=(libcairo2-dev)
((${#needed[@]} == 0)) || install_packages "${needed[@]}"

probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
  >"$probe_dir/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" 2>/dev/null; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  install_packages "libclang-rt-${major}-dev"
  clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe"
fi

cmake -S fuzz -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD_DIR"

work=$(mktemp -d)
trap 'rm -rf "$probe_dir" "$work"' EXIT
FINDINGS=$ROOT/$BUILD_DIR/findings
mkdir -p "$FINDINGS"

# One target: its corpus copied so the repository is not touched; absolute paths everywhere, because the
# targets change their working directory.
run_target() {
  local t=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp -r "$ROOT/fuzz/corpus/$t/." "$dir/corpus/" 2>/dev/null || true
  local status=0 dict=()
  [[ -f $ROOT/fuzz/$t.dict ]] && dict=(-dict="$ROOT/fuzz/$t.dict")
  (cd "$dir" && TMPDIR=$dir/tmp "$ROOT/$BUILD_DIR/fuzz_$t" "$dir/corpus" -max_total_time="$SECONDS_EACH" \
    -max_len=4096 -timeout=5 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    "${dict[@]}" >"$dir/log" 2>&1) || status=$?
  if ((status != 0)) || [[ -n $(ls -A "$dir/artifacts") ]]; then
    mkdir -p "$FINDINGS/$t"
    cp "$dir/artifacts/"* "$FINDINGS/$t/" 2>/dev/null || true
    cp "$dir/log" "$FINDINGS/$t/log"
    echo "FAIL fuzz_$t (exit $status): see $FINDINGS/$t/"
    grep -E "broken invariant|ERROR: |SUMMARY" "$dir/log" | head -5 || true
    return 1
  fi
  local runs corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
  corpus=$(ls "$dir/corpus" | wc -l)
  echo "ok   fuzz_$t: ${runs:-?} runs in ${SECONDS_EACH} s, corpus $corpus"
}

failed=0
pids=()
names=()
wait_one() {
  wait "${pids[0]}" || failed=1
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
}
for t in "${TARGETS[@]}"; do
  if [[ ! -x $BUILD_DIR/fuzz_$t ]]; then
    echo "no such target: $t" >&2
    failed=1
    continue
  fi
  ((${#pids[@]} < JOBS)) || wait_one
  run_target "$t" &
  pids+=($!)
  names+=("$t")
done
while ((${#pids[@]})); do wait_one; done

if ((failed)); then
  echo "fuzzing found problems" >&2
  exit 1
fi
echo "fuzzing: no findings"
