#!/usr/bin/env bash
# scripts/demo.sh — the one-command demo: a private IRC server, a wingman holding station 5 km behind you on the
# same orbit (both placed by UTC), your flight view.
#
# Everything runs on 127.0.0.1 and lives below one directory (default .demo/): the server's config and log,
# and a working directory each for you and for the wingman. Quitting the flight view (q), Ctrl-C, a signal
# or the terminal closing stops the wingman and the server; nothing is left running.
set -euo pipefail

SELF=$(readlink -f "$0")
ROOT=$(cd "$(dirname "$SELF")/.." && pwd)

usage() {
  cat <<'EOF'
Usage: bash scripts/demo.sh [OPTIONS]

Starts a private IRC server (ngircd) on 127.0.0.1 on a free port, a wingman ("Wingman", vessel GL-02)
flying 5 km behind your DeltaGlider GL-01 on the same 400 km orbit, and your flight view. Within seconds
the wingman's copy appears in your scene and the page's console fills. Both scenes are placed by UTC (the
scene files' EPOCH line), so each program puts its vessel where the shared clock says, however far apart
they start. Fly to the wingman with the rendezvous panel and dock (d) within 2 m below 0.5 m/s.
q quits and stops everything.

Options:
  --nick NAME              your IRC nickname (default Kestrel)
  --dir DIR                working directories, server config and logs (default .demo in the repository)
  --build DIR              where flotilla-host and libflotilla.so are (default build in the repository)
  --headless-for SECONDS   no flight view: run your host headless that long, print the state of every
                           vessel and the page, then stop everything (for tests and runs without a terminal)
  -h, --help               this text
EOF
}

die() { echo "demo: $*" >&2; exit 1; }

# ---- the wingman, started by the demo as "demo.sh _wingman ..." in a session of its own ----

# Waits until a file has a line containing the text; gives up after a number of seconds.
wait_for_line() {
  local file=$1 text=$2 limit=$3 i
  for ((i = 0; i < limit * 5; i++)); do
    [[ -f $file ]] && grep -qF -- "$text" "$file" && return 0
    sleep 0.2
  done
  return 1
}

# The wingman's commands, paced in real time: its host runs frames while no command is waiting.
wingman_commands() {
  local userlog=$1 vessel=$2
  echo "wait-log Joined #TELEMETRY 3600"
  # No key is needed to meet: your module sends your state as you join, and the wingman's answers it. Two
  # sends a few seconds on, after your module has taken that answer: the copy is seen to move with its orbit.
  wait_for_line "$userlog" "Joined #TELEMETRY" 60 || true
  sleep 5; echo "key 6"
  sleep 5; echo "key 6"
  # Then it holds station exactly 5 km behind you and fires nothing (a burn would move it off the orbit you
  # both share for good). Its module sends its state every 60 s and answers your polls by itself. Each state
  # received moves its copy in your scene, so it sends no more than that: your approach stays steady.
  while true; do sleep 3600; done
}

if [[ ${1:-} == _wingman ]]; then
  # _wingman WORKDIR HOST USERLOG VESSEL
  cd "$2"
  wingman_commands "$4" "$5" | "$3" --headless --scenario scene.txt --script - >host.out 2>&1
  exit 0
fi

# ---- options ----

NICK=Kestrel
DIR=$ROOT/.demo
BUILD=$ROOT/build
HEADLESS_FOR=
while (($#)); do
  case $1 in
    --nick) NICK=${2:?--nick needs a name}; shift 2 ;;
    --nick=*) NICK=${1#*=}; shift ;;
    --dir) DIR=${2:?--dir needs a directory}; shift 2 ;;
    --dir=*) DIR=${1#*=}; shift ;;
    --build) BUILD=${2:?--build needs a directory}; shift 2 ;;
    --build=*) BUILD=${1#*=}; shift ;;
    --headless-for) HEADLESS_FOR=${2:?--headless-for needs seconds}; shift 2 ;;
    --headless-for=*) HEADLESS_FOR=${1#*=}; shift ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; die "unknown option '$1'" ;;
  esac
done
[[ $NICK =~ ^[A-Za-z][A-Za-z0-9_-]{0,30}$ ]] || die "nickname '$NICK': a letter, then letters, digits, _ or -"
[[ $NICK != Wingman ]] || die "nickname 'Wingman' is the wingman's"
[[ -z $HEADLESS_FOR || $HEADLESS_FOR =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "--headless-for needs a number of seconds"

mkdir -p "$DIR"
DIR=$(cd "$DIR" && pwd)
BUILD=$(cd "$BUILD" 2>/dev/null && pwd) || die "no build directory $BUILD (run: bash scripts/run.sh)"
HOST=$BUILD/flotilla-host
[[ -x $HOST && -f $BUILD/libflotilla.so ]] || die "no flotilla-host or libflotilla.so in $BUILD (run: bash scripts/run.sh)"

NGIRCD=$(command -v ngircd || true)
for p in /usr/sbin/ngircd /usr/local/sbin/ngircd; do [[ -n $NGIRCD ]] || { [[ -x $p ]] && NGIRCD=$p; }; done
if [[ -z $NGIRCD ]]; then
  [[ $(id -u) -eq 0 ]] || die "ngircd is not installed (as root: apt-get install ngircd)"
  echo "demo: installing ngircd" >&2
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ngircd >/dev/null
  NGIRCD=/usr/sbin/ngircd
fi

# ---- clean-up: every process of the demo runs in a process group of its own ----

SERVER_PID='' WINGMAN_PID='' USER_PID=''

# Whether a process, or any process of a group, still runs (zombies do not count). Read from /proc and
# never with "wait": bash may block for good in a wait on a child it has already reaped in a trap.
proc_state() {  # STATFILE: sets STATE and PGID (no subshell: this runs for every process, often)
  local s
  read -r s 2>/dev/null <"$1" || return 1
  s=${s##*) }
  read -r STATE _ PGID _ <<<"$s"
}
running() {
  proc_state "/proc/$1/stat" && [[ $STATE != Z ]]
}
group_running() {
  local f
  for f in /proc/[0-9]*/stat; do
    proc_state "$f" && [[ $PGID == "$1" && $STATE != Z ]] && return 0
  done
  return 1
}

# Ends a process (or with -g, a process group): SIGTERM, then SIGKILL after a grace period of 5 s.
stop() {
  local target=$1 check=running i
  if [[ $1 == -g ]]; then target=-$2; check=group_running; shift; fi
  [[ -n $1 ]] || return 0
  kill -TERM -- "$target" 2>/dev/null || return 0
  for ((i = 0; i < 50; i++)); do
    "$check" "$1" || return 0
    sleep 0.1
  done
  kill -KILL -- "$target" 2>/dev/null || true
}

cleanup() {
  trap - EXIT INT TERM HUP
  # Your host first, so that its terminal is restored before anything else is printed.
  stop "$USER_PID"
  stop -g "$WINGMAN_PID"
  stop -g "$SERVER_PID"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# ---- the IRC server ----

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A port nothing listens on: from the system when python3 is there, else a random one probed.
pick_port() {
  local p
  if command -v python3 >/dev/null 2>&1 &&
     p=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null); then
    echo "$p"; return
  fi
  while true; do
    p=$((20000 + RANDOM % 40000))
    port_open "$p" || { echo "$p"; return; }
  done
}

write_server_config() {
  cat >"$DIR/server/ngircd.conf" <<EOF
[Global]
Name = demo.flotilla.local
Info = Flotilla demo server
Listen = 127.0.0.1
Ports = $1
MotdPhrase = Flotilla demo server
AdminInfo1 = Flotilla demo
AdminInfo2 = 127.0.0.1
AdminEMail = demo@flotilla.local
[Limits]
MaxConnectionsIP = 0
MaxNickLength = 31
[Options]
DNS = no
Ident = no
PAM = no
EOF
}

# Starts ngircd in the foreground, in its own session; a port taken meanwhile means another try.
start_server() {
  local i
  mkdir -p "$DIR/server"
  for _ in 1 2 3 4 5; do
    PORT=$(pick_port)
    write_server_config "$PORT"
    setsid "$NGIRCD" -n -f "$DIR/server/ngircd.conf" >"$DIR/server/ngircd.log" 2>&1 </dev/null &
    SERVER_PID=$!
    for ((i = 0; i < 100; i++)); do
      kill -0 "$SERVER_PID" 2>/dev/null || break
      port_open "$PORT" && return 0
      sleep 0.1
    done
    stop -g "$SERVER_PID"
    SERVER_PID=
  done
  die "ngircd did not start; its log: $(cat "$DIR/server/ngircd.log")"
}

# ---- the two working directories ----

# The 400 km circular orbit of Earth, and the point on it "behind" metres behind GL-01 (x, y, vx, vy).
orbit_point() {
  awk -v behind="$1" 'BEGIN {
    mu = 3.986004418e14; r = 6771000.0; v = sqrt(mu / r)
    a = -2 * atan2(behind / 2, sqrt(r * r - behind * behind / 4));
    # Every digit counts: placed by UTC, the state is flown on from 1970, and a velocity cut to micrometres per
    # second would move the vessel by kilometres along its orbit.
    printf "%.17g %.17g %.17g %.17g\n", r * cos(a), r * sin(a), -v * sin(a), v * cos(a) }'
}

prepare_user() {  # DIR NICK VESSEL BEHIND
  local dir=$1 x y vx vy
  read -r x y vx vy < <(orbit_point "$4")
  mkdir -p "$dir/config"
  rm -f "$dir/flotilla.log" "$dir/host.out"
  printf '%s\n0\n0\nCLIENT\n127.0.0.1:%s\n' "$2" "$PORT" >"$dir/netMFD.ini"
  printf 'ClassName = DeltaGlider\n' >"$dir/config/DeltaGlider.cfg"
  cat >"$dir/scene.txt" <<EOF
# $3 in a 400 km circular orbit of Earth, $4 m behind GL-01, placed by UTC: this is the state at
# 1970-01-01 00:00 UTC, and the host moves it along the orbit to the time it starts.
EPOCH 0
VESSEL $3 DeltaGlider
  BODY Earth
  POS $x $y 0
  VEL $vx $vy 0
  PORTS 1
END
EOF
}

start_server
prepare_user "$DIR/user" "$NICK" GL-01 0
prepare_user "$DIR/wingman" Wingman GL-02 5000

setsid bash "$SELF" _wingman "$DIR/wingman" "$HOST" "$DIR/user/flotilla.log" GL-02 </dev/null &
WINGMAN_PID=$!

echo "demo: IRC server 127.0.0.1:$PORT; you are $NICK in GL-01, Wingman flies GL-02 5 km behind." >&2
echo "demo: working directories in $DIR (flotilla.log in each)." >&2

# Your host runs in the background of this script (so that a signal reaches the clean-up at once) but
# reads the terminal itself.
cd "$DIR/user"
rc=0
if [[ -n $HEADLESS_FOR ]]; then
  printf 'advance %s\nstate\n' "$HEADLESS_FOR" >headless.txt
  "$HOST" --headless --scenario scene.txt --script headless.txt </dev/null &
  USER_PID=$!
else
  echo "demo: keys: 5 send, 8 poll, q quit (see the README for the rest)." >&2
  "$HOST" --scenario scene.txt <&0 &
  USER_PID=$!
fi
wait "$USER_PID" || rc=$?
USER_PID=
exit "$rc"
