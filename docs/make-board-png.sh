#!/usr/bin/env bash
# Makes docs/board.png, the README's picture: the board as a GBK terminal draws it, from the real
# output of a fresh build. The terminal is mlterm, decoding GBK itself and giving each double-byte
# character two columns as a GBK console does, with one font for all of it, on a virtual X screen.
#
#   docs/make-board-png.sh        (takes about ten seconds once the packages are installed)
set -euo pipefail
cd "$(dirname "$0")/.."

packages="g++ cmake xvfb mlterm fonts-arphic-uming imagemagick x11-utils"
for command in c++ cmake Xvfb mlterm import xwininfo; do
    command -v $command >/dev/null ||
        { echo "make-board-png: needs $command: sudo apt-get install -y $packages" >&2; exit 1; }
done
[ -n "$(fc-list 'AR PL UMing CN')" ] ||
    { echo "make-board-png: needs the font AR PL UMing CN: sudo apt-get install -y $packages" >&2; exit 1; }

[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default >/dev/null

work=$(mktemp -d)
build/default/goboard >"$work/board.gbk"

# mlterm reads its fonts from ~/.mlterm: the same font for the ASCII part and for GBK.
export HOME=$work
mkdir "$HOME/.mlterm"
printf 'ISO8859_1=AR PL UMing CN\nGBK=AR PL UMing CN\n' >"$HOME/.mlterm/aafont"

# A virtual X screen, on the first free display, which Xvfb reports when it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
terminal=
trap 'kill $terminal $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.2
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "make-board-png: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY

# The picture in an 80 x 25 terminal with the cursor hidden, its window taken once it has drawn it.
mlterm -E GBK --aa --sb=false --geometry=80x25 --fontsize=16 --title=goboard \
    -e sh -c 'cat "$1"; printf "\033[?25l"; exec sleep 60' sh "$work/board.gbk" &
terminal=$!
window=
for _ in $(seq 50); do
    window=$(xwininfo -name goboard 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p') || true
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "make-board-png: the terminal did not open" >&2; exit 1; }
sleep 2
import -window "$window" "$work/board.png"

# A smaller file for the README: the empty rows and columns cut to a margin, fewer colours, and no
# metadata that changes from run to run.
convert "$work/board.png" -trim +repage -bordercolor white -border 12 -strip -colors 16 docs/board.png
echo "make-board-png: wrote docs/board.png"
