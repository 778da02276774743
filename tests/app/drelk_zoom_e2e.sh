#!/usr/bin/env bash
# End-to-end checks of the zoomed window under a window manager: the zoom keys, every pixel an
# exact block of the 1x picture, a resized and a maximised window showing the largest zoom that
# fits centred, and the window reopening where it was left (or centred when that place is gone).
# Usage: drelk_zoom_e2e.sh PROGRAM (inside xvfb-run on a 2000 x 1500 screen; exits 77, skipped,
# without openbox or ImageMagick). DRELK_SHOTS=FOLDER keeps the screenshots there.
set -uo pipefail
program=$1
. "$(dirname "$0")/e2e_lib.sh"
for tool in openbox xdotool xwininfo import convert compare; do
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
settings=$XDG_CONFIG_HOME/Pellworth/Drelk/drelk.ini
screen_w=$(xdotool getdisplaygeometry | cut -d' ' -f1)
screen_h=$(xdotool getdisplaygeometry | cut -d' ' -f2)

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

window=""
start() {
    "$program" >>"$work/output" 2>&1 &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --name '^Drelk$' | head -n 1)
    sleep 1
    xdotool windowactivate --sync "$window" 2>/dev/null
}
stop() {
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}
# Sets X, Y (the client area's place on the screen) and W, H (its size).
measure() {
    local info
    info=$(xwininfo -id "$window")
    X=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
    W=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
    H=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
}
wait_size() {
    _sized() {
        measure
        [ "${W}x$H" = "$1" ]
    }
    e2e_wait 20 _sized "$1"
}
# The picture below the menu bar, B pixels high.
shot() {
    sleep 0.5
    import -window "$window" "$work/$1-window.png"
    convert "$work/$1-window.png" -crop "+0+$B" +repage "$work/$1.png"
    [ -z "${DRELK_SHOTS:-}" ] || cp "$work/$1.png" "$DRELK_SHOTS/"
}
# same IMAGE_A IMAGE_B: the number of pixels that differ is 0.
same() {
    local differ
    differ=$(compare -metric AE "$1" "$2" null: 2>&1)
    [ "$differ" = 0 ]
}
# title_at SHOT ZOOM LEFT TOP: the title artwork, which never moves nor blinks, stands in SHOT
# as the 1x one scaled by ZOOM with the picture's top-left at LEFT, TOP.
title_at() {
    convert "$work/1x.png" -crop 201x74+14+6 +repage -sample "$((100 * $2))%" "$work/title-want.png"
    convert "$work/$1.png" -crop "$((201 * $2))x$((74 * $2))+$(($3 + 14 * $2))+$(($4 + 6 * $2))" \
        +repage "$work/title-got.png"
    same "$work/title-want.png" "$work/title-got.png"
}
# blocks SHOT ZOOM: every ZOOM x ZOOM block of the picture (the whole shot) is one colour.
blocks() {
    convert "$work/$1.png" -sample '492x433!' -sample "$((492 * $2))x$((433 * $2))!" \
        "$work/blocks.png"
    same "$work/$1.png" "$work/blocks.png"
}

printf '[Options]\nShowSplash=0\nAutolevel 1=0\nAutolevel 2=0\nZoom=1\n' >"$settings"
start
# The menu bar's height, from the window's at 1x: the picture is 433 pixels below it.
B=0
_bar() {
    measure
    B=$((H - 433))
    [ "$W" = 492 ] && [ "$B" -gt 0 ]
}
e2e_wait 20 _bar || fail "1x: the window is ${W}x$H, not 492 wide with a menu bar over 433"
shot 1x
xdotool key --window "$window" ctrl+equal
wait_size 984x$((866 + B)) || fail "Ctrl+=: the window is ${W}x$H, not 2x"
shot 2x
blocks 2x 2 || fail "2x: a 2 x 2 block holds more than one colour"
title_at 2x 2 0 0 || fail "2x: the picture is not the 1x one scaled"
xdotool key --window "$window" ctrl+plus
wait_size 1476x$((1299 + B)) || fail "Ctrl++: the window is ${W}x$H, not 3x"
shot 3x
blocks 3x 3 || fail "3x: a 3 x 3 block holds more than one colour"
title_at 3x 3 0 0 || fail "3x: the picture is not the 1x one scaled"
[ $((Y + H)) -le "$screen_h" ] || fail "3x: the window runs off the screen's bottom (at $Y)"
xdotool key --window "$window" ctrl+equal
sleep 0.5
wait_size 1476x$((1299 + B)) || fail "4x does not fit on the screen, yet the window is ${W}x$H"

xdotool key --window "$window" ctrl+minus
wait_size 984x$((866 + B)) || fail "Ctrl+-: the window is ${W}x$H, not 2x"
xdotool windowsize --sync "$window" 1100 900
wait_size 1100x900 || fail "the window was not resized: ${W}x$H"
shot resized
title_at resized 2 58 $(((900 - B - 866) / 2)) || fail "1100 x 900: not the 2x picture centred"
convert "$work/1x.png" -crop 1x1+0+432 txt:- | tail -n 1 | awk '{ print $3 }' >"$work/back"
convert "$work/resized.png" -crop 1x1+3+3 txt:- | tail -n 1 | awk '{ print $3 }' >"$work/margin"
cmp -s "$work/back" "$work/margin" ||
    fail "the margin is $(cat "$work/margin"), not the board's background $(cat "$work/back")"

# A double click on the title bar, just above the client area, maximises the window in openbox.
title_bar() {
    measure
    xdotool mousemove $((X + 200)) $((Y - 8)) click --repeat 2 --delay 80 1
}
title_bar
sleep 1
measure
[ "$W" -gt 1400 ] || fail "the window was not maximised: ${W}x$H"
zoom=3
[ $((H - B)) -ge 1299 ] || zoom=2
shot maximised
title_at maximised "$zoom" $(((W - 492 * zoom) / 2)) $(((H - B - 433 * zoom) / 2)) ||
    fail "maximised at ${W}x$H: not the ${zoom}x picture centred"
title_bar
sleep 1

xdotool key --window "$window" ctrl+0
wait_size 492x$((433 + B)) || fail "Ctrl+0: the window is ${W}x$H, not 1x"
xdotool windowmove --sync "$window" 210 160
sleep 0.5
measure
left_at=$X top_at=$Y
stop
grep -q '^Zoom=1$' "$settings" || fail "the zoom was not saved: $(cat "$settings")"
grep -q '^Window Left=' "$settings" || fail "the place was not saved: $(cat "$settings")"

start
measure
[ "$X,$Y" = "$left_at,$top_at" ] || fail "reopened at $X,$Y, not where it was left ($left_at,$top_at)"
stop

# A place on a monitor that is no longer there: the window opens centred.
sed -i 's/^Window Left=.*/Window Left=5000/' "$settings"
start
measure
centre_x=$(((screen_w - 492) / 2))
[ $((X - centre_x)) -le 10 ] && [ $((centre_x - X)) -le 10 ] ||
    fail "a place on no screen opened at $X, not centred near $centre_x"
stop

[ "$failures" = 0 ] || { cat "$work/output"; exit 1; }
echo "drelk zoom end-to-end: ok"
