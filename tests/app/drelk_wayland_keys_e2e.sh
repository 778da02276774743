#!/usr/bin/env bash
# End-to-end check of Caps Lock under Wayland with a real keyboard: weston runs in a window of a
# virtual X server, which gives it a seat whose keys xdotool presses, and the game is a Wayland
# client of it with no X display of its own. The version label shows when Caps Lock goes on and
# hides when it goes off. Usage: drelk_wayland_keys_e2e.sh PROGRAM PLATFORM_PLUGIN_DIR (inside
# xvfb-run). Exits 77, skipped, when weston or Qt's wayland platform plugin is missing.
set -uo pipefail
program=$1
plugins=$2
for tool in xdotool import convert compare; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
. "$(dirname "$0")/e2e_lib.sh"
# shellcheck source=weston_session.sh
. "$(dirname "$0")/weston_session.sh"
printf '[Options]\nShowSplash=0\n' >"$settings"

start_weston x11-backend.so --use-pixman --width=800 --height=600 || {
    echo "FAIL: weston did not start: $(tail -5 "$work/weston.log")"
    exit 1
}

# The game sees only the compositor.
env -u DISPLAY -u XAUTHORITY QT_QPA_PLATFORM=wayland "$program" >"$work/output.txt" 2>&1 &
pid=$!

# The picture's background colour marks the game's client area on the X screen.
area=""
game_shown() {
    import -window root "$work/screen.png" 2>/dev/null || return 1
    area=$(game_area "$work/screen.png" '#EEE7D5')
    [ "${area%%+*}" = 492x433 ]
}
e2e_wait 60 game_shown || {
    echo "FAIL: no game window on weston (found \"$area\"): $(tail -3 "$work/output.txt")"
    exit 1
}
read -r x y < <(sed 's/^[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\1 \2/' <<<"$area")
# Where the version label stands: right of the title, above the names.
band=150x20+$((x + 297))+$((y + 2))
snap() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "$band" +repage "$work/$1.png"
}
differing() {
    compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1
}
# The keys go to the X window weston shows its output in; weston hands them to the game.
xdotool mousemove $((x + 300)) $((y + 420)) click 1
sleep 0.5
snap off
xdotool key Caps_Lock
label_shown() {
    snap on
    [ "$(differing off on)" -gt 30 ]
}
e2e_wait 15 label_shown || fail "Caps Lock went on and the version label did not show"
xdotool key a
sleep 0.5
snap still
[ "$(differing on still)" -le 5 ] || fail "a letter with Caps Lock on changed the version label"
xdotool key Caps_Lock
label_gone() {
    snap again
    [ "$(differing off again)" -le 5 ]
}
e2e_wait 15 label_gone || fail "Caps Lock went off and the version label stayed"
kill -0 "$pid" 2>/dev/null || fail "the game ended: $(tail -3 "$work/output.txt")"

[ "$failures" = 0 ] || exit 1
echo "drelk wayland keys end-to-end: ok"
