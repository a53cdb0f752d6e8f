#!/usr/bin/env bash
# scripts/wine_stalls.sh — the network frame stalls of flotilla.dll in the Windows test host under wine: the
# longest frame the module's calls took (the host's "frames" report) over SECONDS of real-time frames, while
# the server does not answer (a listener on 127.0.0.1 whose backlog is full) and while connected to ngircd.
# Needs dist/<arch>/flotilla.dll (scripts/windows.sh) and build-wintest/<arch>/Orbiter.exe
# (scripts/windows_test.sh). Usage: scripts/wine_stalls.sh [SECONDS] (default 60); WINTEST_ARCHES as there.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_RUN=${1:-60}
read -r -a ARCHES <<<"${WINTEST_ARCHES:-x86 x64}"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/flotilla-winstall.XXXXXX")
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p120 </dev/null >/dev/null 2>&1
timeout 180 wineboot -i </dev/null >/dev/null 2>&1

# A listener with a full backlog: connection requests beyond it get no answer, as from a black-holed address.
python3 - "$WORK/blackhole.port" <<'PY' &
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(0)
fill = []
for _ in range(3):
    c = socket.socket(); c.setblocking(False)
    try: c.connect(s.getsockname())
    except BlockingIOError: pass
    fill.append(c)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(3600)
PY
pids+=($!)
ngircd_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$WORK/ngircd.conf" <<CONF
[Global]
Name = stall.flotilla.test
Info = stall runs
Listen = 127.0.0.1
Ports = $ngircd_port
[Limits]
MaxConnectionsIP = 0
PingTimeout = 5
PongTimeout = 5
[Options]
DNS = no
Ident = no
PAM = no
CONF
ngircd -n -f "$WORK/ngircd.conf" >"$WORK/ngircd.log" 2>&1 &
pids+=($!)
sleep 2

run() {
  local arch=$1 name=$2 port=$3
  local dir="$WORK/$arch-$name"
  mkdir -p "$dir/Modules/Plugin" "$dir/config"
  cp "build-wintest/$arch/Orbiter.exe" "$dir/"
  cp "dist/$arch/flotilla.dll" "$dir/Modules/Plugin/"
  printf 'pilot%s\r\n0\r\n0\r\nCLIENT\r\n127.0.0.1:%s\r\n' "${arch}" "$port" >"$dir/netMFD.ini"
  printf 'ClassName = DeltaGlider\r\n' >"$dir/config/DeltaGlider.cfg"
  printf 'VESSEL GL-%s DeltaGlider\r\n  BODY Earth\r\n  POS 6771000 0 0\r\n  VEL 0 7668 0\r\nEND\r\n' "$arch" >"$dir/scene.txt"
  local report status=0
  report=$(cd "$dir" && printf 'advance 1\nframes\nadvance %s\nframes\nquit\n' "$SECONDS_RUN" |
    timeout $((SECONDS_RUN + 120)) wine Orbiter.exe --scenario scene.txt --script - 2>"$dir/host.err" | grep '^frames' | tail -1) || status=$?
  ((status == 0)) || { echo "$arch, $name: the host ended with status $status: $(cat "$dir/host.err")"; return 1; }
  echo "$arch, $name: $report; log: $(grep -c . "$dir/flotilla.log") lines, $(grep -c '^"127.0.0.1:' "$dir/flotilla.log" || true) failure reasons"
}

for arch in "${ARCHES[@]}"; do
  run "$arch" blackhole "$(cat "$WORK/blackhole.port")"
  run "$arch" ngircd "$ngircd_port"
done
