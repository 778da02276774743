#!/usr/bin/env bash
# End-to-end check of network play: the window hosts a game from its dialog (opened by its key),
# the code is copied from the dialog to the clipboard, a drelk-sim computer joins with it on the
# loopback, and the window's side is played by keys to the end of the game. The computer must end
# its series cleanly, the window must keep running, and the window's statistics must hold the
# game between the two names. Every wait has a deadline.
# Usage: drelk_network_e2e.sh PROGRAM DRELK-SIM (inside xvfb-run; exits 77, skipped, without
# openbox, xdotool or xclip). DRELK_SHOTS=FOLDER keeps screenshots of the dialog and the game.
set -uo pipefail
program=$1
sim=$2
. "$(dirname "$0")/e2e_lib.sh"
for tool in openbox xdotool xclip import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
work=$(mktemp -d)
pid=""
wm=""
guest=""
trap '[ -z "$guest" ] || kill "$guest" 2>/dev/null; [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null;
      [ -z "$wm" ] || kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    [ -s "$work/guest.err" ] && sed 's/^/    guest: /' "$work/guest.err"
    [ -s "$work/output" ] && sed 's/^/    window: /' "$work/output"
    exit 1
}
shot() {
    [ -z "${DRELK_SHOTS:-}" ] || import -window "$1" "$DRELK_SHOTS/$2.png" 2>/dev/null
}
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
# The code names the loopback: the test reaches nothing beyond this machine.
export DRELK_NET_ADDRESS=127.0.0.1
mkdir -p "$XDG_CONFIG_HOME/Pellworth/Drelk" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Options]\nPlayerName 1=Hana\nAutolevel 1=0\nAutolevel 2=0\nShowSplash=0\nSound On=0\nPace=1\n' \
    >"$XDG_CONFIG_HOME/Pellworth/Drelk/drelk.ini"

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

"$program" >>"$work/output" 2>&1 &
pid=$!
window=$(e2e_window 60 "$pid") || fail "no window with the caption Drelk"
xdotool windowactivate --sync "$window" 2>/dev/null
sleep 1

# The dialog, by the command's key; Enter makes the invitation, whose code then has the focus.
xdotool key --clearmodifiers F4
find_dialog() {
    # Every condition must hold (xdotool's default is any one of them).
    dialog=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Play Over the Network$' \
        2>/dev/null | head -1)
    [ -n "$dialog" ]
}
e2e_wait 20 find_dialog || fail "the key opened no network dialog"
xdotool windowactivate --sync "$dialog" 2>/dev/null
sleep 0.5
xdotool key --clearmodifiers Return
sleep 0.5
xdotool key --clearmodifiers ctrl+a ctrl+c
copied() {
    code=$(xclip -o -selection clipboard 2>/dev/null)
    [[ $code == DRELK-* ]]
}
e2e_wait 10 copied || fail "no invitation code on the clipboard: '$code'"
shot "$dialog" network-e2e-host-dialog

timeout 300 "$sim" net-join "$code" --level 2 --name Robo --record "$work/guest.json" \
    >"$work/guest.out" 2>"$work/guest.err" &
guest=$!
dialog_gone() {
    local found
    found=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Play Over the Network$' \
        2>/dev/null)
    [ -z "$found" ]
}
e2e_wait 20 dialog_gone || fail "the dialog did not close when the other player joined"

# The window's side by keys: Right shows or moves the selection, Enter plays it. Keys on the
# other side's turn do nothing. At most 900 rounds of a third of a second (5 minutes).
xdotool windowactivate --sync "$window" 2>/dev/null
shot "$window" network-e2e-game
for _ in $(seq 1 900); do
    kill -0 "$guest" 2>/dev/null || break
    xdotool key --window "$window" Right Return 2>/dev/null
    sleep 0.33
done
if kill -0 "$guest" 2>/dev/null; then
    fail "the game did not end within 5 minutes"
fi
wait "$guest"
status=$?
guest=""
[ "$status" = 0 ] || fail "the computer's series ended with status $status"
[ -s "$work/guest.json" ] || fail "the computer wrote no record"
shot "$window" network-e2e-end
kill -0 "$pid" 2>/dev/null || fail "the window ended with the game"

# The window stored the game for both names once it was over.
stats=$XDG_CONFIG_HOME/Pellworth/Drelk/drelk-stats.txt
recorded() { grep -q 'Robo' "$stats" 2>/dev/null && grep -q 'Hana' "$stats" 2>/dev/null; }
e2e_wait 10 recorded || fail "the statistics do not hold the game: $(cat "$stats" 2>&1)"

kill -TERM "$pid"
wait "$pid" || fail "the program did not end cleanly"
pid=""
echo "drelk network end-to-end: ok"
