#!/usr/bin/env bash
# scripts/windows_check.sh — fails when flotilla.dll cannot load in the real host: its imports, its exports, its machine.
#
# Usage: bash scripts/windows_check.sh DLL x86|x64
# Checks, from llvm-readobj's view of the DLL:
# - the machine is the architecture's;
# - it imports from Orbiter.exe (the host's executable) and from no other executable;
# - every name it imports from the host is in the host's export list, host-names-ARCH.txt (FLOTILLA_HOST_ABI,
#   default host/abi/ in the repository): Windows refuses a DLL with one missing import;
# - the only other DLLs are the C runtime's (ucrtbase, vcruntime140), kernel32, ws2_32 and gdi32, and on
#   x86 ntdll for the compiler's helpers alone (64-bit integer arithmetic), and no stack probe anywhere;
# - it exports opcDLLInit, opcDLLExit, opcPreStep, opcTimestep, __opcGetInterface, and the session and deletion
#   callbacks opcOpenRenderViewport, opcCloseRenderViewport and opcDeleteVessel, by those names.
set -euo pipefail
source "$(dirname "$0")/windows_toolchain.sh"

dll=${1:?usage: windows_check.sh DLL x86|x64}
arch=${2:?usage: windows_check.sh DLL x86|x64}
[[ -f $dll ]] || { echo "FAIL: $dll does not exist"; exit 1; }
names=$(win_host_names "$arch")
[[ -f $names ]] || { echo "FAIL: the host's export list $names is missing (set FLOTILLA_HOST_ABI)"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Machine.
machine=$("$WIN_READOBJ" --file-headers "$dll" | awk '/Machine:/ {print $2; exit}')
want=IMAGE_FILE_MACHINE_AMD64
[[ $arch == x86 ]] && want=IMAGE_FILE_MACHINE_I386
[[ $machine == "$want" ]] || fail "machine is $machine, not $want"

# Imports, as "DLL<TAB>symbol" lines.
imports=$("$WIN_READOBJ" --coff-imports "$dll" | awk '
  /^Import \{/ {dll = ""}
  /^  Name: / {dll = $2}
  /^  Symbol: / {print dll "\t" $2}')
mapfile -t dlls < <("$WIN_READOBJ" --coff-imports "$dll" | awk '/^  Name: / {print $2}' | sort -u)

allowed="ucrtbase.dll vcruntime140.dll kernel32.dll ws2_32.dll gdi32.dll"
[[ $arch == x86 ]] && allowed+=" ntdll.dll"
hostFound=0
for d in "${dlls[@]}"; do
  lower=${d,,}
  if [[ $d == Orbiter.exe ]]; then
    hostFound=1
  elif [[ $lower == *.exe ]]; then
    fail "imports from the executable $d (the host is Orbiter.exe)"
  elif [[ " $allowed " != *" $lower "* ]]; then
    fail "imports from $d, which is not one of: $allowed"
  fi
done
((hostFound)) || fail "imports nothing from Orbiter.exe"

hostImports=$(awk -F'\t' '$1 == "Orbiter.exe" {print $2}' <<<"$imports" | sort -u)
missing=$(comm -23 <(echo "$hostImports") <(sed -e 's/\r$//' -e '/^$/d' "$names" | sort -u) | sed '/^$/d')
if [[ -n $missing ]]; then
  fail "host imports the host does not export:"
  sed 's/^/    /' <<<"$missing"
fi
if [[ $arch == x86 ]]; then
  odd=$(awk -F'\t' 'tolower($1) == "ntdll.dll" && $2 !~ /^(_a(ll|ull)(div|mul|rem|shl|shr|dvrm))$/ {print $2}' <<<"$imports")
  [[ -z $odd ]] || fail "imports from ntdll.dll beyond the compiler's helpers: $(echo $odd)"
fi
# The stack probe lives in the static runtime library; kernel32 does not export it on every Windows.
probe=$(awk -F'\t' '$2 ~ /^_+chkstk$|^_alloca_probe/ {print $1 "!" $2}' <<<"$imports")
[[ -z $probe ]] || fail "imports the stack probe ($(echo $probe)): a frame over a page crept in"

# Exports.
exports=$("$WIN_READOBJ" --coff-exports "$dll" | awk '/^  Name: / {print $2}')
for e in opcDLLInit opcDLLExit opcPreStep opcTimestep opcPause __opcGetInterface opcOpenRenderViewport \
  opcCloseRenderViewport opcDeleteVessel; do
  grep -qx "$e" <<<"$exports" || fail "does not export $e"
done

hostCount=$(grep -c . <<<"$hostImports" || true)
missingCount=$(grep -c . <<<"$missing" || true)
echo "$dll ($arch, $(stat -c %s "$dll") bytes): $hostCount host imports, $missingCount missing; imports from: ${dlls[*]}"
if ((failures)); then
  echo "FAIL: $dll cannot load in the host ($failures problems)"
  exit 1
fi
echo "OK: $dll binds to the host"
