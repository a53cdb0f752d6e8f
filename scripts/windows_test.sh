#!/usr/bin/env bash
# scripts/windows_test.sh — the Windows checks under wine, after scripts/windows.sh has built dist/<arch>/flotilla.dll:
#   1. the platform tests (sockets, directories, log and settings files, the clock) built with mingw-w64 and run
#      under wine;
#   2. the test host Orbiter.exe (winhost/) built in the simulator's ABI like the DLL, and checked to export
#      every name of the host's export list;
#   3. the mixed runs (ctest label "windows"): the test host with flotilla.dll under wine and flotilla-host on
#      Linux through ngircd on 127.0.0.1 (needs the Linux build in build/, or BUILD_DIR), and the release
#      package (scripts/package.sh) installed into a simulator-like folder, joining ngircd.
# For x86 and x64 (WINTEST_ARCHES). Every run has its own wine prefix under a temporary folder and stops its
# own wine server at the end, whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_toolchain.sh
ROOT=$PWD
OUT=${WINTEST_DIR:-build-wintest}
BUILD_DIR=${BUILD_DIR:-build}
read -r -a ARCHES <<<"${WINTEST_ARCHES:-x86 x64}"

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
  # wine32 comes from the i386 architecture.
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
install_missing g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386 unzip
win_install_missing

# ---- builds ------------------------------------------------------------------------------------------------
PLATFORM_SOURCES=(tests/windows/*.cpp platform/net_win32.cpp platform/dir_win32.cpp platform/clock_win32.cpp
                  platform/file_win32.cpp                   mfd/console.cpp core/settings.cpp telemetry/class_resolve.cpp)
mingw_compiler() { [[ $1 == x86 ]] && echo i686-w64-mingw32-g++ || echo x86_64-w64-mingw32-g++; }

build_platform_tests() {
  local arch=$1
  mkdir -p "$OUT/$arch"
  "$(mingw_compiler "$arch")" -std=c++20 -O1 -Wall -Wextra -Wno-unused-parameter -Werror -I"$ROOT" -static \
    -o "$OUT/$arch/platform_tests.exe" "${PLATFORM_SOURCES[@]}" -lws2_32
}

# Orbiter.exe: compiled and linked as the DLL is, exporting the host interface (FLOTILLA_HOST_BUILD).
build_test_host() {
  local arch=$1 objdir="$OUT/$arch/obj" src objs=()
  rm -rf "$objdir"
  mkdir -p "$objdir"
  for src in winhost/*.cpp host/mfd_defaults.cpp hostrules/*.cpp; do
    objs+=("$objdir/$(basename "$src" .cpp).obj")
    win_compile "$arch" "$src" "${objs[-1]}" /nologo /DFLOTILLA_HOST_BUILD
  done
  win_link "$arch" "$OUT/$arch/Orbiter.exe" "${objs[@]}" /entry:HostEntry /subsystem:console
}

# Every name of the host's export list must be exported by the test host, or flotilla.dll would not bind to it.
check_test_host_exports() {
  local arch=$1 exe="$OUT/$arch/Orbiter.exe" missing
  missing=$(comm -23 <(sed -e 's/\r$//' -e '/^$/d' "$(win_host_names "$arch")" | sort -u) \
                     <("$WIN_READOBJ" --coff-exports "$exe" | awk '/^  Name: / {print $2}' | sort -u))
  if [[ -n $missing ]]; then
    echo "FAIL: $exe does not export:"; sed 's/^/    /' <<<"$missing"
    return 1
  fi
  echo "OK: $exe ($(stat -c %s "$exe") bytes) exports every host name"
}

echo "== Windows test builds (${ARCHES[*]})"
t0=$SECONDS
pids=()
for arch in "${ARCHES[@]}"; do build_platform_tests "$arch" & pids+=($!); done
for arch in "${ARCHES[@]}"; do build_test_host "$arch"; check_test_host_exports "$arch"; done
echo "test hosts built in $((SECONDS - t0)) s"
for pid in "${pids[@]}"; do wait "$pid"; done
echo "platform tests built in $((SECONDS - t0)) s"

# ---- wine: a private prefix, its services started before any test, its server stopped at the end ---------
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/flotilla-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() {
  timeout 30 wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT
trap 'exit 130' INT TERM  # through the EXIT trap
t0=$SECONDS
# Started first and kept alive between tests, with their output away from ours: a wine server or service
# started by a test would inherit the test's pipes, and whoever reads them would wait for their end. Should
# this script be killed outright, the server still ends two minutes after its last program.
wineserver -p120 </dev/null >/dev/null 2>&1
timeout 180 wineboot -i </dev/null >/dev/null 2>&1
timeout 60 wine cmd /c exit </dev/null >/dev/null 2>&1
echo "wine prefix ready in $((SECONDS - t0)) s"

failed=0
for arch in "${ARCHES[@]}"; do
  echo "== Windows platform tests under wine, $arch"
  if ! timeout 300 wine "$OUT/$arch/platform_tests.exe" </dev/null; then
    echo "FAIL: platform tests on $arch" >&2
    failed=1
  fi
done

echo "== Windows test host and flotilla-host through ngircd (ctest -L windows)"
filter=()
[[ ${#ARCHES[@]} -eq 1 ]] && filter=(-R "/${ARCHES[0]}( |\$)")
FLOTILLA_WINDOWS_REQUIRED=1 FLOTILLA_WINTEST_DIR="$ROOT/$OUT" \
  ctest --test-dir "$BUILD_DIR" -L windows "${filter[@]}" -j 2 --no-tests=error --output-on-failure --timeout 300 || failed=1
exit $failed
