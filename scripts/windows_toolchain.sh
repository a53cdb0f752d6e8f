# scripts/windows_toolchain.sh — the Windows (MSVC ABI) toolchain: clang-cl and lld-link with Wine's headers and import libraries; sourced by the Windows scripts.
#
# Programs built with it use the C runtime's DLLs (ucrtbase, vcruntime140) and Win32 only, never a C++
# standard library: the host's ABI has none on these machines. Architectures are named x86 and x64.
# Functions: win_install_missing, win_compile ARCH SOURCE OBJECT [FLAGS...], win_link ARCH OUT OBJECTS/LIBS...,
# win_host_library ARCH WORKDIR (the host's import library, from the host's export list), win_host_names ARCH,
# flotilla_version.

WIN_CLANG_CL=${WIN_CLANG_CL:-clang-cl-14}
WIN_LLD_LINK=${WIN_LLD_LINK:-lld-link-14}
WIN_DLLTOOL=${WIN_DLLTOOL:-llvm-dlltool-14}
WIN_READOBJ=${WIN_READOBJ:-llvm-readobj-14}
WIN_INCLUDE=${WIN_INCLUDE:-/usr/include/wine/wine}
WIN_ROOT=${WIN_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
# The facts about the real host: its export lists, kept beside the host interface (host/abi/).
FLOTILLA_HOST_ABI=${FLOTILLA_HOST_ABI:-$WIN_ROOT/host/abi}

# The release name: FLOTILLA_VERSION when set, else git describe of the sources, else "unreleased" (sources
# without their history). Only letters, digits and . _ + - are kept, so that it is safe in a file name and a
# C string.
flotilla_version() {
  local v=${FLOTILLA_VERSION:-}
  [[ -n $v ]] || v=$(git -C "$WIN_ROOT" describe --tags --always --dirty 2>/dev/null) || v=""
  v=${v//[^A-Za-z0-9._+-]/}
  echo "${v:-unreleased}"
}

win_triple() { [[ $1 == x86 ]] && echo i686-pc-windows-msvc || echo x86_64-pc-windows-msvc; }
win_machine() { [[ $1 == x86 ]] && echo x86 || echo x64; }
win_dlltool_machine() { [[ $1 == x86 ]] && echo i386 || echo i386:x86-64; }
# Wine's PE import libraries for the architecture (package libwine-dev of that architecture).
win_libdir() {
  [[ $1 == x86 ]] && echo /usr/lib/i386-linux-gnu/wine/i386-windows || echo /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
}
win_host_names() { echo "$FLOTILLA_HOST_ABI/host-names-$1.txt"; }

# True when every tool, the headers and both architectures' import libraries are there.
win_toolchain_present() {
  local t
  for t in "$WIN_CLANG_CL" "$WIN_LLD_LINK" "$WIN_DLLTOOL" "$WIN_READOBJ"; do command -v "$t" >/dev/null || return 1; done
  [[ -f $WIN_INCLUDE/windows/windows.h && -f $WIN_INCLUDE/msvcrt/stdio.h ]] || return 1
  [[ -f $(win_libdir x86)/libucrtbase.a && -f $(win_libdir x64)/libucrtbase.a ]]
}

# Installs what is missing (as root, on Debian): clang, lld and llvm 14, Wine's development files for
# both architectures (the 32-bit import libraries come with libwine-dev:i386).
win_install_missing() {
  win_toolchain_present && return 0
  if [[ $(id -u) -ne 0 ]] || ! command -v apt-get >/dev/null; then
    echo "Missing the Windows toolchain (clang-14 lld-14 llvm-14 libwine-dev libwine-dev:i386); run as root to install it" >&2
    return 1
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  echo "Installing: clang-14 lld-14 llvm-14 libwine-dev libwine-dev:i386"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-14 lld-14 llvm-14 libwine-dev libwine-dev:i386 >/dev/null
  win_toolchain_present
}

# Compiler flags: C++20 without its library, exceptions only as far as catch (...) needs them, RTTI (the
# host applies dynamic_cast to a page), no stack cookies and no thread-safe statics (both need the static
# runtime library), and x86 on SSE2 so that doubles compare as they do on x64. Wine's winnt.h defines
# inline Interlocked functions that clang has as builtins: renamed here. No frame may exceed a page: a larger one
# calls the stack probe (__chkstk), which only the static runtime library has and which Windows' system DLLs
# do not all export.
win_cflags() {
  local arch=$1 f
  local flags=(--target="$(win_triple "$arch")" -fms-compatibility-version=19.29 /std:c++20 /EHsc /GR /GS-
               /Zc:threadSafeInit- /O2 /W4
               /clang:-Wframe-larger-than=4000 /clang:-Werror=frame-larger-than /D_UCRT /DFLOTILLA_NO_CXX_LIBRARY /DWIN32_LEAN_AND_MEAN
               -imsvc "$WIN_INCLUDE/msvcrt" -imsvc "$WIN_INCLUDE/windows" "/I$WIN_ROOT")
  if [[ $arch == x86 ]]; then
    flags+=(/arch:SSE2)
    for f in _InterlockedAnd64 _InterlockedCompareExchangePointer _InterlockedExchangeAdd64 _InterlockedExchangePointer \
             _InterlockedIncrement64 _InterlockedDecrement64 _InterlockedOr64 _InterlockedXor64; do
      flags+=("/D$f=wine$f")
    done
  else
    flags+=(/D_InterlockedCompareExchange128=wine_InterlockedCompareExchange128)
  fi
  printf '%s\n' "${flags[@]}"
}

win_compile() {
  local arch=$1 src=$2 obj=$3
  shift 3
  local flags
  mapfile -t flags < <(win_cflags "$arch")
  "$WIN_CLANG_CL" "${flags[@]}" "$@" /c "$src" "/Fo$obj"
}

# The system DLLs a program links against, by their import libraries. vcruntime140 comes first so that
# what it exports (memcpy, the exception handler, ...) is imported from it, as an MSVC build does. x86
# also takes the 64-bit integer helpers (_alldiv, ...) from ntdll; those libraries carry no SafeSEH tables.
win_system_libs() {
  local dir
  dir=$(win_libdir "$1")
  local libs=("$dir/libvcruntime140.a" "$dir/libucrtbase.a" "$dir/libkernel32.a" "$dir/libws2_32.a" "$dir/libgdi32.a")
  [[ $1 == x86 ]] && libs+=("$dir/libntdll.a")
  printf '%s\n' "${libs[@]}"
}

# win_link ARCH OUT.dll|OUT.exe INPUTS... [LINKER FLAGS...]: a DLL when OUT ends in .dll.
win_link() {
  local arch=$1 out=$2
  shift 2
  local libs kind=()
  mapfile -t libs < <(win_system_libs "$arch")
  [[ $out == *.dll ]] && kind=(/dll "/implib:${out%.*}.lib")
  local extra=()
  [[ $arch == x86 ]] && extra=(/safeseh:no)
  "$WIN_LLD_LINK" "${kind[@]}" /nodefaultlib /opt:ref "/machine:$(win_machine "$arch")" "${extra[@]}" \
    "/out:$out" "$@" "${libs[@]}"
}

# The host's import library (Orbiter.exe), made from its export list: WORKDIR/orbiter-ARCH.lib.
win_host_library() {
  local arch=$1 dir=$2 names
  names=$(win_host_names "$arch")
  if [[ ! -f $names ]]; then
    echo "The host's export list $names is missing (set FLOTILLA_HOST_ABI to the folder that holds it)" >&2
    return 1
  fi
  mkdir -p "$dir"
  { echo "LIBRARY Orbiter.exe"; echo "EXPORTS"; sed -e 's/\r$//' -e '/^$/d' -e 's/^/    /' "$names"; } >"$dir/orbiter-$arch.def"
  "$WIN_DLLTOOL" -m "$(win_dlltool_machine "$arch")" -d "$dir/orbiter-$arch.def" -l "$dir/orbiter-$arch.lib"
}
