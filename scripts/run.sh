#!/usr/bin/env bash
# scripts/run.sh — set-up, build what flying needs (the plug-in and flotilla-host, not the tests), then fly:
# the page of the module in a terminal, in .demo/user.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGETS="flotilla flotilla-host" bash scripts/setup.sh
if [[ -x scripts/demo.sh ]]; then
  exec bash scripts/demo.sh "$@"
fi
mkdir -p .demo/user
[[ -f .demo/user/netMFD.ini ]] || printf 'Kestrel\n0\n0\nCLIENT\n' > .demo/user/netMFD.ini
cd .demo/user
exec ../../build/flotilla-host "$@"
