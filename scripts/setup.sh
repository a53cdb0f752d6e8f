#!/usr/bin/env bash
# scripts/setup.sh — installs what the build needs (as root, on Debian), then configures and builds into build/.
# TARGETS="a b" builds only those targets (the fly command: the plug-in and flotilla-host); JOBS sets the
# number of compilers run at once (default: one per core, fewer when memory is short).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          ngircd inspircd tmux libncurses-dev libcairo2-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing packages (run as root to install them): ${missing[*]}" >&2
    exit 1
  fi
fi
# The Debian ngircd package starts a system-wide server on port 6667; our runs bring their own.
if command -v systemctl >/dev/null 2>&1 && systemctl is-active --quiet ngircd 2>/dev/null; then
  systemctl stop ngircd || true
fi

# One compiler per core, but no more than one per 700 MB of available memory: an optimised C++ compile
# with debug information takes a few hundred MB, and a machine that starts to swap builds slower.
default_jobs() {
  local cores mem
  cores=$(nproc 2>/dev/null || echo 2)
  mem=$(awk '/^MemAvailable:/ {print int($2 / 716800)}' /proc/meminfo 2>/dev/null || echo "$cores")
  ((mem >= 1)) || mem=1
  echo $((cores < mem ? cores : mem))
}
JOBS=${JOBS:-$(default_jobs)}

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_EXTRA:-} >/dev/null
# shellcheck disable=SC2086  # TARGETS is a list of words
cmake --build "$BUILD_DIR" -j "$JOBS" ${TARGETS:+--target $TARGETS}
