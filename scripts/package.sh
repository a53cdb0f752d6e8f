#!/usr/bin/env bash
# scripts/package.sh — the release package for Windows users: both DLLs, a sample netMFD.ini, INSTALL.txt and
# SHA256SUMS in dist/flotilla-<version>-windows.zip.
#
# Usage: bash scripts/package.sh [--out DIR]
#   --out  where the package goes (default dist/); the DLLs are built into DIR/x86 and DIR/x64 first
# The version is git describe's name for the sources (FLOTILLA_VERSION overrides); the DLLs' banner carries
# the same name. INSTALL.txt is the README's install section in plain text with Windows line ends.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_toolchain.sh

out=dist
while (($#)); do
  case $1 in
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

if ! command -v zip >/dev/null || ! command -v unzip >/dev/null; then
  if [[ $(id -u) -ne 0 ]]; then echo "zip or unzip is missing (run as root to install them)" >&2; exit 1; fi
  echo "Installing: zip unzip"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq zip unzip >/dev/null
fi

FLOTILLA_VERSION=$(flotilla_version)
export FLOTILLA_VERSION
bash scripts/windows.sh --out "$out"
out=$(cd "$out" && pwd)

name="flotilla-$FLOTILLA_VERSION-windows"
stage=$(mktemp -d "${TMPDIR:-/tmp}/flotilla-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Plain text with CR LF line ends from standard input.
crlf() { sed -e 's/\r$//' -e 's/$/\r/'; }

# The README's install section ("## Install on Windows" up to the next "## " heading) as plain text: no
# Markdown marks, code blocks indented, links as their text, the page's picture as a note.
install_text() {
  awk '/^## Install on Windows/ {on = 1} on && /^## / && !/^## Install on Windows/ {exit}
       on && /^```/ {code = !code; next} on {print (code ? "    " : "") $0}' README.md |
    sed -E -e 's/^!\[([^]]*)\]\(([^)]*)\)/(A picture in the sources, docs\/page.png: \1.)/' \
           -e 's/\[([^]]*)\]\([^)]*\)/\1/g' -e 's/`//g' -e 's/\*\*//g' -e 's/^#+ //'
}

mkdir -p "$stage/x86" "$stage/x64"
cp "$out/x86/flotilla.dll" "$stage/x86/flotilla.dll"
cp "$out/x64/flotilla.dll" "$stage/x64/flotilla.dll"
printf 'YourNickname 0 0 CLIENT irc.example.net:6667\n' | crlf >"$stage/netMFD.ini"
{
  echo "Flotilla $FLOTILLA_VERSION for Orbiter on Windows"
  echo
  install_text
} | crlf >"$stage/INSTALL.txt"
if ! grep -q "netMFD.ini" "$stage/INSTALL.txt"; then
  echo "README.md has no \"## Install on Windows\" section for INSTALL.txt" >&2
  exit 1
fi
(cd "$stage" && sha256sum x86/flotilla.dll x64/flotilla.dll netMFD.ini INSTALL.txt >SHA256SUMS)

# In a fixed order, without extra file attributes.
rm -f "$out/$name.zip"
(cd "$stage" && TZ=UTC zip -q -X -D "$out/$name.zip" INSTALL.txt SHA256SUMS netMFD.ini x64/flotilla.dll x86/flotilla.dll)
echo "packaged $out/$name.zip ($(stat -c %s "$out/$name.zip") bytes):"
unzip -l "$out/$name.zip" | sed 's/^/    /'
