#!/usr/bin/env bash
# End-to-end checks of the single running copy under Xvfb: damaged or planted lock files and
# sockets never keep the game from starting, an offscreen copy never blocks a visible one, and a
# second visible copy still ends. Usage: drelk_instance_e2e.sh PROGRAM (run inside xvfb-run).
set -uo pipefail
program=$1
. "$(dirname "$0")/e2e_lib.sh"
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $case: $*"
    failures=$((failures + 1))
}
uid=$(id -u)

# Fresh folders for CASE; the About box stays closed so that the game window is alone.
fresh() {
    case=$1
    local top=$work/$case
    mkdir -p "$top/config/Pellworth/Drelk" "$top/runtime" "$top/tmp"
    chmod 700 "$top/runtime"
    chmod 1777 "$top/tmp"
    printf '[Options]\nShowSplash=0\n' >"$top/config/Pellworth/Drelk/drelk.ini"
    export XDG_CONFIG_HOME=$top/config XDG_RUNTIME_DIR=$top/runtime TMPDIR=$top/tmp
    private=$XDG_RUNTIME_DIR/drelk-$uid
    lock=$private/DRK32-$uid.lock
    socket="$private/Check for Drelk Instance-$uid"
    out=$top/output.txt
}

# Starts the program in the background; its pid goes to $started.
start() {
    "$program" "$@" >>"$out" 2>&1 &
    started=$!
    pids+=("$started")
}

# The game windows (the 492x433 picture and a menu bar, with the caption Drelk) on the screen.
game_windows() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Drelk$' 2>/dev/null); do
        xdotool getwindowgeometry "$w" 2>/dev/null | grep -Eq 'Geometry: 492x4[4-9][0-9]$' && echo "$w"
    done
}

# Waits up to SECONDS for a game window; prints it.
wait_game() {
    local w=""
    _game_shown() {
        w=$(game_windows | head -1)
        [ -n "$w" ]
    }
    e2e_wait "$1" _game_shown || return 1
    echo "$w"
}

stop() {
    kill -TERM "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    # Nothing of this case may stay on the screen for the next one.
    _no_game() { [ -z "$(game_windows)" ]; }
    e2e_wait 20 _no_game
}

# The first copy starts whatever the private folder holds: CASE and what to plant in it.
planted_case() {
    fresh "$1"
    mkdir -p "$private"
    chmod 700 "$private"
    eval "$2"
    start
    local game=$started
    wait_game 60 >/dev/null || { fail "no game window; output: $(tail -3 "$out")"; return; }
    # The copy that started listens: a second one wakes it and ends without a window.
    if ! timeout 60 "$program" >>"$out" 2>&1; then
        fail "the second copy did not end cleanly"
    fi
    [ "$(game_windows | wc -l)" = 1 ] || fail "a second copy made a window"
    kill -0 "$game" 2>/dev/null || fail "the first copy ended"
    # Only the program's own lines count: the sound system may have its say when a move plays.
    grep -q '^drelk:' "$out" && fail "unexpected output: $(grep '^drelk:' "$out" | head -3)"
    stop "$game"
}

planted_case "empty lock file" ': >"$lock"'
planted_case "300 junk bytes in the lock file" 'head -c 300 /dev/urandom >"$lock"'
planted_case "lock file nobody may read" 'echo 123 >"$lock"; chmod 000 "$lock"'
planted_case "directory at the lock's name" 'mkdir -p "$lock/inner"'
planted_case "directory at the socket's name" 'mkdir -p "$socket/inner"'
planted_case "lock a dead copy held" 'echo 2147480000 >"$lock"; : >"$socket"'

# A copy that nobody can see holds nothing: a visible one starts beside it, and a second visible
# copy still ends.
fresh "offscreen copy running"
QT_QPA_PLATFORM=offscreen start
offscreen=$started
sleep 2
kill -0 "$offscreen" 2>/dev/null || fail "the offscreen copy did not run: $(tail -3 "$out")"
start
game=$started
if wait_game 60 >/dev/null; then
    timeout 60 "$program" >>"$out" 2>&1 || fail "the second visible copy did not end cleanly"
    [ "$(game_windows | wc -l)" = 1 ] || fail "a second visible copy made a window"
else
    fail "an offscreen copy kept the visible one from starting"
fi
stop "$game"
stop "$offscreen"

# The copy started last ($started) warns once, with REASON, that it cannot guard its single copy,
# and starts the game when the warning is answered.
expect_warning_then_game() {
    local reason=$1 box lines
    box=$(e2e_window 60 "")
    if [ -z "$box" ]; then
        fail "no message and no window: $(cat "$out")"
        return
    fi
    sleep 0.5
    lines=$(grep -c 'cannot make sure that only one copy' "$out")
    [ "$lines" = 1 ] || fail "expected one line about the single copy, got $lines: $(cat "$out")"
    grep -qF -- "$reason" "$out" || fail "the reason \"$reason\" is not given: $(cat "$out")"
    xdotool windowfocus --sync "$box" key Return 2>/dev/null
    wait_game 60 >/dev/null || fail "the game did not start after the message"
}

# Another user's folder at the per-user name in the shared temporary folder, and their lock at
# the fixed name there: the game guards its single copy from a folder of its own in the user's
# cache folder instead, without a word, and leaves the other user's folder alone.
if [ "$uid" = 0 ] && id nobody >/dev/null 2>&1; then
    fresh "another user's folder in the shared temporary folder"
    unset XDG_RUNTIME_DIR
    # Short: a socket's whole name has room for 107 bytes.
    export XDG_CACHE_HOME=$work/cache
    hostile=$TMPDIR/drelk-$uid
    mkdir -p "$hostile"
    head -c 300 /dev/urandom >"$hostile/DRK32-$uid.lock"
    head -c 300 /dev/urandom >"$TMPDIR/DRK32.lock"
    chown -R nobody "$hostile" "$TMPDIR/DRK32.lock"
    chmod 777 "$hostile"
    start
    game=$started
    if wait_game 10 >/dev/null; then
        timeout 10 "$program" >>"$out" 2>&1 || fail "the second copy did not end cleanly"
        [ "$(game_windows | wc -l)" = 1 ] || fail "a second copy made a window"
        [ "$(stat -c %a "$XDG_CACHE_HOME/drelk-$uid" 2>/dev/null)" = 700 ] ||
            fail "no private folder in the cache folder"
        [ -S "$XDG_CACHE_HOME/drelk-$uid/Check for Drelk Instance-$uid" ] ||
            fail "no socket in the cache folder"
    else
        fail "no game window: $(tail -3 "$out")"
    fi
    grep -q '^drelk:' "$out" && fail "unexpected output: $(grep '^drelk:' "$out" | head -3)"
    [ "$(stat -c %U "$hostile")" = nobody ] || fail "the other user's folder was changed"
    stop "$game"
    unset XDG_CACHE_HOME
else
    echo "skipped: another user's folder (needs root and the user nobody)"
fi

# A runtime folder with no room left: no lock, no socket, one warning, and the game.
if [ "$uid" = 0 ] && unshare -m true 2>/dev/null; then
    fresh "full runtime folder"
    # The program runs in a mount namespace of its own, where a tiny file system, filled up,
    # stands at its runtime folder.
    unshare -m bash -c 'mount -t tmpfs -o size=8k,nr_inodes=4 tmpfs "$XDG_RUNTIME_DIR" || exit 3
        chmod 700 "$XDG_RUNTIME_DIR"
        for i in 1 2 3 4 5 6; do : 2>/dev/null >"$XDG_RUNTIME_DIR/filler$i"; done
        exec "$0"' "$program" >>"$out" 2>&1 &
    started=$!
    pids+=("$started")
    game=$started
    sleep 0.5
    if grep -q . "$out" || kill -0 "$game" 2>/dev/null; then
        expect_warning_then_game "(No space left on device)"
    else
        echo "skipped: full runtime folder (no tmpfs could be mounted)"
    fi
    stop "$game"
else
    echo "skipped: full runtime folder (needs root and mount namespaces)"
fi

[ "$failures" = 0 ] || exit 1
echo "drelk single copy end-to-end: ok"
