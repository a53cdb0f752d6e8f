#!/usr/bin/env bash
# scripts/test.sh — set-up, build and the whole test suite (the long scale run stays out: label "scale").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --test-dir "${BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure -LE scale "$@"
