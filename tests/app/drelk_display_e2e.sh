#!/usr/bin/env bash
# End-to-end checks of the displays the game cannot use: no DISPLAY, a display nobody serves, no
# Wayland compositor, and an X screen too shallow to paint on each end with one clear line on
# stderr and status 1, without an abort; on a screen smaller than the window its title bar stays
# on the screen. Usage: drelk_display_e2e.sh PROGRAM (starts its own Xvfb where needed).
set -uo pipefail
. "$(dirname "$0")/e2e_lib.sh"

# Run inside a 400x300 X server: the game window and its About box must keep their top-left
# corner (where the title bar starts) on the screen.
if [ "$1" = --small-screen ]; then
    program=$2
    "$program" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null' EXIT
    both_shown() { [ "$(xdotool search --onlyvisible --name '^Drelk' 2>/dev/null | wc -l)" -ge 2 ]; }
    e2e_wait 60 both_shown
    sleep 0.5
    shown=0
    for w in $(xdotool search --onlyvisible --name '^Drelk' 2>/dev/null); do
        read -r x y < <(xdotool getwindowgeometry "$w" |
            sed -n 's/.*Position: \(-*[0-9]*\),\(-*[0-9]*\).*/\1 \2/p')
        echo "$(xdotool getwindowname "$w") at $x,$y"
        [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ "$x" -lt 400 ] && [ "$y" -lt 300 ] || exit 1
        shown=$((shown + 1))
    done
    [ "$shown" = 2 ] # the game window and the About box
    exit
fi

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
failures=0

# CASE, the words the one line must hold, then the command.
expect_refusal() {
    local case=$1 words=$2
    shift 2
    timeout 60 "$@" >"$work/out.txt" 2>&1
    local status=$?
    local lines
    lines=$(grep -c . "$work/out.txt")
    if [ "$status" != 1 ] || [ "$lines" != 1 ] || ! grep -q -- "$words" "$work/out.txt"; then
        echo "FAIL: $case: status $status (want 1), $lines lines (want 1) holding \"$words\":"
        head -5 "$work/out.txt" | sed 's/^/  /'
        failures=$((failures + 1))
    fi
}

# A display number that nobody serves.
free=""
for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        free=$n
        break
    fi
done

expect_refusal "DISPLAY unset" "DISPLAY is not set" env -u DISPLAY "$program"
expect_refusal "a display nobody serves" "\":$free\" cannot be opened" env DISPLAY=":$free" "$program"
# Asked to use Wayland where no compositor listens (the socket is named), or through a Wayland
# platform plugin that is not there.
if ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
    expect_refusal "no Wayland compositor" "no Wayland compositor answers at \"drelk-nobody\"" \
        env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=drelk-nobody "$program"
fi
expect_refusal "a Wayland platform not installed" "platform \"wayland-none\" is not installed" \
    env -u DISPLAY QT_QPA_PLATFORM=wayland-none WAYLAND_DISPLAY=drelk-nobody "$program"
# xvfb-run passes the program's status on; the program's own output is all there is.
expect_refusal "an 8-bit screen" "8 bits per pixel" \
    xvfb-run -a -s "-screen 0 800x600x8" "$program"

if ! xvfb-run -a -s "-screen 0 400x300x24" "$0" --small-screen "$program" >"$work/small.txt" 2>&1; then
    echo "FAIL: a 400x300 screen: a window is not on the screen:"
    grep ' at ' "$work/small.txt" | sed 's/^/  /'
    failures=$((failures + 1))
fi

[ "$failures" = 0 ] || exit 1
echo "drelk displays end-to-end: ok"
