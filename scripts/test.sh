#!/usr/bin/env bash
# scripts/test.sh — the whole test suite from a fresh machine: set-up and build, every test, the same tests
# again built with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every fuzz target.
# The crowd runs (label "scale": up to twenty hosts on one server) run in the optimised pass only: twenty
# sanitised hosts at once would crowd out the rest of the suite on a small machine.
set -euo pipefail
cd "$(dirname "$0")/.."
# Most integration tests wait on real servers and real time, so twice as many run as there are cores.
jobs=$(($(nproc) * 2))

echo "== build and test"
bash scripts/setup.sh
ctest --test-dir build -j "$jobs" --output-on-failure

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_EXTRA="-DFLOTILLA_SANITIZE=ON -DFLOTILLA_BENCH=OFF" \
  bash scripts/setup.sh
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure -LE scale

if [[ -f scripts/fuzz.sh ]]; then
  echo "== fuzz targets, a short regression run each"
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
fi
