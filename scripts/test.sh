#!/usr/bin/env bash
# scripts/test.sh — the whole test suite from a fresh machine: set-up and build, every test, the same tests
# again built with AddressSanitizer and UndefinedBehaviorSanitizer, the network worker's tests built with
# ThreadSanitizer, a short run of every fuzz target, then the
# Windows checks: flotilla.dll for x86 and x64 with its import check, the release package
# (dist/flotilla-<version>-windows.zip), and the Windows tests under wine, which install that package.
# The crowd runs (label "scale": up to twenty hosts on one server) run in the optimised pass only: twenty
# sanitised hosts at once would crowd out the rest of the suite on a small machine.
# The Windows tests (label "windows") need the Windows builds and run in the last step.
set -euo pipefail
cd "$(dirname "$0")/.."
# Most integration tests wait on real servers and real time, so twice as many run as there are cores.
jobs=$(($(nproc) * 2))

echo "== build and test"
bash scripts/setup.sh
ctest --test-dir build -j "$jobs" --output-on-failure -LE windows

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_EXTRA="-DFLOTILLA_SANITIZE=ON -DFLOTILLA_BENCH=OFF" \
  bash scripts/setup.sh
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure -LE 'scale|windows'

echo "== the network worker's tests with ThreadSanitizer"
BUILD_DIR=build-tsan CMAKE_EXTRA="-DFLOTILLA_TSAN=ON -DFLOTILLA_BENCH=OFF" TARGETS=irc_worker_tests bash scripts/setup.sh
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/irc/irc_worker_tests

if [[ -f scripts/fuzz.sh ]]; then
  echo "== fuzz targets, a short regression run each"
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
fi

echo "== Windows: flotilla.dll for x86 and x64 with its import check, and the release package"
bash scripts/package.sh
echo "== Windows: platform tests, the test host and the mixed runs under wine"
bash scripts/windows_test.sh
