#!/usr/bin/env bash
# End-to-end check of the game under a Wayland compositor that the test starts itself (weston,
# headless, drawing in memory): the game runs on the wayland platform with no X display, draws
# the board's colours, plays a computer-against-computer game, wakes the running copy with the
# later copy's activation token, and keeps the saved window place it cannot know.
# Usage: drelk_wayland_e2e.sh PROGRAM SIM RECORD PLATFORM_PLUGIN_DIR
# (SIM renders RECORD's board headless: the colours the window must show). Exits 77, skipped,
# when weston or Qt's wayland platform plugin is missing.
# DRELK_SHOTS=FOLDER keeps the screenshots there.
set -uo pipefail
program=$1
. "$(dirname "$0")/e2e_lib.sh"
sim=$2
record=$3
plugins=$4
for tool in weston-screenshooter convert compare; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
# shellcheck source=weston_session.sh
. "$(dirname "$0")/weston_session.sh"

# Nothing of an X session may help: the game must find its display through Wayland alone.
unset DISPLAY XAUTHORITY
export QT_QPA_PLATFORM=wayland
# Two computers play; the window place saved in an X session must outlive a Wayland one.
printf '[Options]\nShowSplash=0\nAutolevel 1=1\nAutolevel 2=1\nPace=1\nWindow Left=123\nWindow Top=45\n' \
    >"$settings"

# The headless backend draws only with a renderer; later westons name it differently.
# The screenshooter is offered only with the debug protocols.
headless() {
    start_weston headless-backend.so "$@" --width=1024 --height=768 --debug
}
headless --use-pixman || headless --renderer=pixman || {
    echo "FAIL: weston's headless backend does not start: $(tail -3 "$work/weston.log")"
    exit 1
}

shots=0
# Takes a screenshot of the whole output into FILE.
shoot() {
    local dir=$work/shot$shots
    shots=$((shots + 1))
    mkdir -p "$dir"
    (cd "$dir" && weston-screenshooter >/dev/null 2>&1)
    local taken
    taken=$(ls "$dir"/*.png 2>/dev/null | head -1)
    [ -n "$taken" ] || return 1
    mv "$taken" "$1"
    [ -z "${DRELK_SHOTS:-}" ] || cp "$1" "$DRELK_SHOTS/"
}

window_area() {
    game_area "$1" "$background"
}
# How many pixels of FILE have COLOUR.
pixels_of() {
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# The colours the window shows most, with their pixel counts, from the board drawn headless.
"$sim" render "$record" --tick 0 --out "$work/reference.png" || fail "the reference did not render"
mapfile -t reference < <(convert "$work/reference.png" -alpha off -format %c histogram:info:- |
    sort -rn | head -6 | sed -n 's/^ *\([0-9]*\):.*\(#[0-9A-F]\{6\}\).*/\1 \2/p')
[ "${#reference[@]}" = 6 ] || fail "the reference has too few colours: ${reference[*]}"
background=${reference[0]#* }

QT_LOGGING_RULES="drelk.instance.debug=true" "$program" >"$work/first.txt" 2>&1 &
pid=$!

# The board is on the screen: every main colour of the reference, nearly as often as there.
area=""
board_shown() {
    kill -0 "$pid" 2>/dev/null || return 0
    shoot "$work/first.png" || return 1
    area=$(window_area "$work/first.png")
    [ "${area%%+*}" = 492x433 ]
}
e2e_wait 60 board_shown
kill -0 "$pid" 2>/dev/null || fail "the game ended at once: $(tail -5 "$work/first.txt")"
[ "${area%%+*}" = 492x433 ] || fail "no 492x433 game picture on the screen (found \"$area\")"
for entry in "${reference[@]}"; do
    count=${entry%% *}
    colour=${entry#* }
    shown=$(pixels_of "$work/first.png" "$colour")
    [ "$((shown * 10))" -ge "$((count * 6))" ] ||
        fail "the colour $colour shows on $shown pixels, the board has $count"
done

# It draws through Wayland: the wayland platform plugin is loaded and the X one is not.
maps=$(cat "/proc/$pid/maps" 2>/dev/null)
grep -q 'platforms/libqwayland' <<<"$maps" || fail "the wayland platform plugin is not loaded"
grep -q 'platforms/libqxcb' <<<"$maps" && fail "the X platform plugin is loaded"

# The computers play: the status line changes from one player to the other.
status_area=""
if [ -n "$area" ]; then
    read -r x y < <(sed 's/^[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\1 \2/' <<<"$area")
    status_area=387x25+$((x + 52))+$((y + 405))
    convert "$work/first.png" -crop "$status_area" +repage "$work/status0.png"
    status_changed() {
        shoot "$work/later.png" || return 1
        convert "$work/later.png" -crop "$status_area" +repage "$work/status1.png"
        differ=$(compare -metric AE "$work/status0.png" "$work/status1.png" null: 2>&1)
        [ "${differ%% *}" -gt 50 ] 2>/dev/null
    }
    e2e_wait 60 status_changed || fail "the status line did not change in 60 s: no move was played"
fi

# A later copy ends at once without a window and hands its token to the running copy.
before=$(window_area "$work/later.png")
token=drelk-e2e-token-$$
XDG_ACTIVATION_TOKEN=$token timeout 60 "$program" >"$work/second.txt" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the second copy ended with status $rc: $(tail -3 "$work/second.txt")"
woken() { grep -q "activation token $token" "$work/first.txt"; }
e2e_wait 20 woken
grep -q "activation token $token" "$work/first.txt" ||
    fail "the running copy was not woken with the token: $(tail -3 "$work/first.txt")"
kill -0 "$pid" 2>/dev/null || fail "the first copy ended"
shoot "$work/after.png" && [ "$(window_area "$work/after.png")" = "$before" ] ||
    fail "the screen changed its game window after the second start"

kill -TERM "$pid"
wait "$pid"
rc=$?
pid=""
[ "$rc" = 0 ] || fail "the game did not end cleanly (status $rc): $(tail -3 "$work/first.txt")"
grep -qx 'Window Left=123' "$settings" && grep -qx 'Window Top=45' "$settings" ||
    fail "the saved window place changed: $(grep '^Window' "$settings" | tr '\n' ' ')"
grep -qx 'Zoom=1' "$settings" || fail "closing did not save the settings"

[ "$failures" = 0 ] || exit 1
echo "drelk wayland end-to-end: ok"
