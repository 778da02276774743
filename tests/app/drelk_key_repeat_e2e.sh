#!/usr/bin/env bash
# End-to-end check of held keys under X with auto-repeat on: holding "2" plays one move, holding
# Return only shows the selection; the X server's own repeats are what the program gets.
# Usage: drelk_key_repeat_e2e.sh PROGRAM (inside xvfb-run; exits 77, skipped, without openbox,
# xset or ImageMagick).
set -uo pipefail
program=$1
. "$(dirname "$0")/e2e_lib.sh"
for tool in openbox xdotool xset import convert compare; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
work=$(mktemp -d)
pid=""
wm=""
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null; [ -z "$wm" ] || kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/Pellworth/Drelk" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Two people, no About box, at 1x, the menu bar hidden so that the window is the picture.
printf '[Options]\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\nSound On=0\nZoom=1\nMenuBar=0\n' \
    >"$XDG_CONFIG_HOME/Pellworth/Drelk/drelk.ini"

# A held key repeats after 300 ms, 25 times a second.
xset r on
xset r rate 300 25
xset q | grep -q 'auto repeat:  on' || { echo "skipped: auto-repeat cannot be switched on"; exit 77; }

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

"$program" >>"$work/output" 2>&1 &
pid=$!
window=$(e2e_window 60 "$pid") || { echo "FAIL: no window"; exit 1; }
sized() { xdotool getwindowgeometry "$window" 2>/dev/null | grep -q 'Geometry: 492x433'; }
e2e_wait 30 sized || fail "the window is not 492x433"
xdotool windowactivate --sync "$window" 2>/dev/null
# The middle of the piece on each home square, in the client area at 1x.
homes=("15x15+122+119" "15x15+451+119")

# shot NAME: the client area now.
shot() {
    import -window "$window" "$work/$1.png"
}
# moved_from_home A B: how many of the two home squares differ between shots A and B.
moved_from_home() {
    local n=0 home
    for home in "${homes[@]}"; do
        convert "$work/$1.png" -crop "$home" +repage "$work/a.png"
        convert "$work/$2.png" -crop "$home" +repage "$work/b.png"
        [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)" = 0 ] || n=$((n + 1))
    done
    echo "$n"
}
# hold KEY SECONDS: the key down that long, then up.
hold() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}
# settled NAME: a shot taken once two shots a second apart agree on both homes (the playback and
# the valves are over).
settled() {
    _still() {
        shot "$1-a"
        sleep 1
        shot "$1"
        [ "$(moved_from_home "$1-a" "$1")" = 0 ]
    }
    e2e_wait 20 _still "$1"
}

sleep 1
shot start
# Held for 4 s: long enough for the move's playback to end and the other person's offer to come.
hold 2 4
settled after-2 || fail "the board did not settle after holding 2"
moved=$(moved_from_home start after-2)
[ "$moved" = 1 ] || fail "holding 2 moved $moved pieces from home, not 1"

# A new game, and Return held: the first press shows the selection, the repeats play nothing.
xdotool key F2
settled new-game || fail "the board did not settle after New Game"
moved=$(moved_from_home start new-game)
[ "$moved" = 0 ] || fail "New Game left $moved pieces away from home"
hold Return 4
settled after-return || fail "the board did not settle after holding Return"
moved=$(moved_from_home new-game after-return)
[ "$moved" = 0 ] || fail "holding Return moved $moved pieces from home, not 0"
# A new press plays the selection shown.
xdotool key Return
settled after-enter || fail "the board did not settle after Enter"
moved=$(moved_from_home new-game after-enter)
[ "$moved" = 1 ] || fail "Enter moved $moved pieces from home, not 1"

kill -0 "$pid" || fail "the program ended"
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=""
if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "drelk key repeat end-to-end: ok"
