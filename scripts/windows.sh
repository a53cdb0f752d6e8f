#!/usr/bin/env bash
# scripts/windows.sh — builds flotilla.dll for the simulator on Windows, x86 and x64, and checks that each binds to the host.
#
# Usage: bash scripts/windows.sh [--out DIR] [--work DIR] [--arch x86|x64] [--jobs N]
#   --out   where the DLLs go: DIR/x86/flotilla.dll and DIR/x64/flotilla.dll (default dist/)
#   --work  objects, the host's import library, link by-products (default build-windows/)
#   --arch  one architecture only (default both)
# The DLLs are built in the host's ABI with clang-cl and lld-link against Wine's Windows headers and import
# libraries (scripts/windows_toolchain.sh; missing packages are installed when run as root), then
# scripts/windows_check.sh checks their imports and exports against the host's export lists
# (FLOTILLA_HOST_ABI, default host/abi/ in the repository). The banner names the release: git describe, or
# FLOTILLA_VERSION when set.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_toolchain.sh

out=dist
work=build-windows
archs=(x86 x64)
jobs=$(nproc)
while (($#)); do
  case $1 in
    --out) out=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --arch) archs=("$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

win_install_missing
# The release the banner names (core/module.cpp).
FLOTILLA_VERSION=$(flotilla_version)
export FLOTILLA_VERSION

# The module's sources, as the Linux plug-in takes them (the POSIX files compile to nothing here), and the
# runtime glue that only this build uses.
mapfile -t sources < <(ls core/*.cpp irc/*.cpp telemetry/*.cpp mfd/*.cpp platform/net*.cpp platform/dir*.cpp platform/file*.cpp \
                          platform/clock*.cpp platform/thread*.cpp platform/msvc_runtime.cpp)

build() {
  local arch=$1 started=$SECONDS
  local objdir="$work/$arch/obj"
  rm -rf "$objdir"
  mkdir -p "$objdir" "$out/$arch"
  win_host_library "$arch" "$work/$arch"
  # Objects named after their folder and file: telemetry/format.cpp -> telemetry_format.obj.
  export -f win_compile win_cflags win_triple
  export WIN_CLANG_CL WIN_INCLUDE WIN_ROOT
  printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -I{} bash -c 'src={}; extra=(); [[ $src == platform/msvc_runtime.cpp ]] && extra=(/GR-)
                                   [[ $src == core/module.cpp ]] && extra=("/DFLOTILLA_VERSION=\"$FLOTILLA_VERSION\"")
                                   win_compile "$0" "$src" "$1/${src//\//_}.obj" /nologo "${extra[@]}"' "$arch" "$objdir" \
    || { echo "compiling for $arch failed" >&2; return 1; }
  win_link "$arch" "$work/$arch/flotilla.dll" "$objdir"/*.obj "$work/$arch/orbiter-$arch.lib"
  cp "$work/$arch/flotilla.dll" "$out/$arch/flotilla.dll"
  echo "built $out/$arch/flotilla.dll (version $FLOTILLA_VERSION) in $((SECONDS - started)) s"
}

for arch in "${archs[@]}"; do
  build "$arch"
done
status=0
for arch in "${archs[@]}"; do
  bash scripts/windows_check.sh "$out/$arch/flotilla.dll" "$arch" || status=1
done
exit $status
