#!/usr/bin/env bash
# End-to-end check of the built program under Xvfb: the window, a second copy, a clean close.
# Usage: drelk_e2e.sh PROGRAM (run inside xvfb-run).
set -euo pipefail
program=$1
. "$(dirname "$0")/e2e_lib.sh"
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL: $*"; exit 1; }

"$program" &
pid=$!
window=$(e2e_window 60 "") || fail "no window with the caption Drelk"
# The window may be found before it has its final size: give it time to settle.
sized() { xdotool getwindowgeometry "$window" 2>/dev/null | grep -Eq 'Geometry: 492x4[4-9][0-9]$'; }
e2e_wait 30 sized || fail "window is not 492 x 433 and a menu bar: $(xdotool getwindowgeometry "$window" 2>&1)"
sleep 1
# The board is on the screen: the window's area holds many colours, not one.
import -window root "$work/shot.png"
read -r x y < <(xdotool getwindowgeometry "$window" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
colours=$(convert "$work/shot.png" -crop "492x433+$x+$y" -format %k info:)
[ "$colours" -gt 50 ] || fail "the window shows only $colours colours"

before=$(xdotool search --onlyvisible --name '^Drelk$' | wc -l)
timeout 10 "$program" || fail "the second copy did not end cleanly"
after=$(xdotool search --onlyvisible --name '^Drelk$' | wc -l)
[ "$before" = "$after" ] || fail "a second copy made a window"
kill -0 "$pid" || fail "the first copy ended"

kill -TERM "$pid"
wait "$pid" || fail "the program did not end cleanly"
settings=$XDG_CONFIG_HOME/Pellworth/Drelk/drelk.ini
grep -qx 'Sound On=1' "$settings" || fail "closing did not write the settings"
grep -qx 'Autolevel 2=1' "$settings" || fail "closing did not write the levels"
echo "drelk end-to-end: ok"
