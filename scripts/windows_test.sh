#!/usr/bin/env bash
# scripts/windows_test.sh — the Windows checks under wine: the platform tests (sockets, directories, log and
# settings files) built with mingw-w64 for x86 and x64.
# Every run has its own wine prefix under a temporary folder, and stops its own wine server at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=${WINTEST_DIR:-build-wintest}
ARCHES=(${WINTEST_ARCHES:-x86 x64})

# ---- packages --------------------------------------------------------------------------------------------
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages (run as root to install them): ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  # wine32 and the 32-bit Windows libraries come from the i386 architecture.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then dpkg --add-architecture i386; fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
install_missing g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386

# ---- wine: a private prefix, its services started before any test, its server stopped at the end ---------
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/flotilla-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT
start_wine() {
  local t0=$SECONDS
  # Started first and kept alive with their output away from ours: a wine server or service started by a
  # test would inherit the test's pipes and keep its reader waiting for their end.
  wineserver -p </dev/null >/dev/null 2>&1
  timeout 180 wineboot -i </dev/null >/dev/null 2>&1
  timeout 60 wine cmd /c exit </dev/null >/dev/null 2>&1
  echo "wine prefix ready in $((SECONDS - t0)) s"
}

# ---- platform tests (mingw-w64) --------------------------------------------------------------------------
PLATFORM_SOURCES=(tests/windows/*.cpp platform/net_win32.cpp platform/dir_win32.cpp mfd/console.cpp
                  core/settings.cpp telemetry/class_resolve.cpp)
mingw_compiler() { [[ $1 == x86 ]] && echo i686-w64-mingw32-g++ || echo x86_64-w64-mingw32-g++; }

build_platform_tests() {
  local arch=$1
  mkdir -p "$OUT/$arch"
  "$(mingw_compiler "$arch")" -std=c++20 -O1 -Wall -Wextra -Wno-unused-parameter -Werror -I"$ROOT" -static \
    -o "$OUT/$arch/platform_tests.exe" "${PLATFORM_SOURCES[@]}" -lws2_32
}

echo "== Windows platform tests: build (${ARCHES[*]})"
t0=$SECONDS
pids=()
for arch in "${ARCHES[@]}"; do build_platform_tests "$arch" & pids+=($!); done
for pid in "${pids[@]}"; do wait "$pid"; done
echo "built in $((SECONDS - t0)) s"

start_wine
failed=0
for arch in "${ARCHES[@]}"; do
  echo "== Windows platform tests under wine, $arch"
  if ! timeout 300 wine "$OUT/$arch/platform_tests.exe" </dev/null; then
    echo "platform tests failed on $arch" >&2
    failed=1
  fi
done
exit $failed
