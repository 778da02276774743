#!/usr/bin/env bash
# End-to-end check of Caps Lock under Wayland with a real keyboard: weston runs in a window of a
# virtual X server, which gives it a seat whose keys xdotool presses, and the game is a Wayland
# client of it with no X display of its own. The version label shows when Caps Lock goes on and
# hides when it goes off. Usage: drelk_wayland_keys_e2e.sh PROGRAM PLATFORM_PLUGIN_DIR (inside
# xvfb-run). Exits 77, skipped, when weston or Qt's wayland platform plugin is missing.
set -uo pipefail
program=$1
plugins=$2
skip() {
    echo "skipped: $*"
    exit 77
}
command -v weston >/dev/null || skip "weston is missing"
ls "$plugins"/libqwayland-*.so >/dev/null 2>&1 || skip "Qt's wayland platform plugin is missing in $plugins"
for tool in xdotool import convert compare; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done

work=$(mktemp -d)
weston_pid=""
pid=""
cleanup() {
    [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null
    [ -z "$weston_pid" ] || kill "$weston_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Pellworth/Drelk"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Options]\nShowSplash=0\n' >"$XDG_CONFIG_HOME/Pellworth/Drelk/drelk.ini"
export WAYLAND_DISPLAY=drelk-keys-$$
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff102030\n' \
    >"$work/weston.ini"

weston --backend=x11-backend.so --use-pixman --width=800 --height=600 \
    --socket="$WAYLAND_DISPLAY" --config="$work/weston.ini" --log="$work/weston.log" \
    >/dev/null 2>&1 &
weston_pid=$!
for ((i = 0; i < 50; i++)); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || {
    echo "FAIL: weston did not start: $(tail -5 "$work/weston.log")"
    exit 1
}

# The game sees only the compositor.
env -u DISPLAY -u XAUTHORITY QT_QPA_PLATFORM=wayland "$program" >"$work/output.txt" 2>&1 &
pid=$!

# The picture's background colour marks the game's client area on the X screen.
area=""
for ((i = 0; i < 50; i++)); do
    sleep 0.2
    import -window root "$work/screen.png" 2>/dev/null || continue
    area=$(convert "$work/screen.png" -alpha off -fill black +opaque '#EEE7D5' -fill white \
        -opaque '#EEE7D5' -trim -format '%wx%h%O' info: 2>/dev/null)
    [ "${area%%+*}" = 492x433 ] && break
done
[ "${area%%+*}" = 492x433 ] || {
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
sleep 0.7
snap on
[ "$(differing off on)" -gt 30 ] || fail "Caps Lock went on and the version label did not show"
xdotool key a
sleep 0.5
snap still
[ "$(differing on still)" -le 5 ] || fail "a letter with Caps Lock on changed the version label"
xdotool key Caps_Lock
sleep 0.7
snap again
[ "$(differing off again)" -le 5 ] || fail "Caps Lock went off and the version label stayed"
kill -0 "$pid" 2>/dev/null || fail "the game ended: $(tail -3 "$work/output.txt")"

[ "$failures" = 0 ] || exit 1
echo "drelk wayland keys end-to-end: ok"
