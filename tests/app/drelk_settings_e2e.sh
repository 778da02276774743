#!/usr/bin/env bash
# End-to-end checks, as an ordinary user, of settings that cannot be saved: a session without
# HOME falls back to the user database's home folder, and a folder that cannot be written is
# named to the player once, with the reason, while the game still starts.
# Usage: drelk_settings_e2e.sh PROGRAM (run inside xvfb-run as root; exits 77, skipped, when it
# cannot become the user nobody). The program runs from a copy in a folder that nobody can reach,
# with the data it finds beside itself, as the build folder may lie in a private home.
set -uo pipefail
program=$1
. "$(dirname "$0")/e2e_lib.sh"
if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
    echo "skipped: needs root, setpriv and the user nobody"
    exit 77
fi
work=$(mktemp -d)
chmod 755 "$work"
pid=""
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null; chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $case: $*"
    failures=$((failures + 1))
}
# nobody may reach the X server only through a cookie it can read.
if [ -n "${XAUTHORITY:-}" ]; then
    cp "$XAUTHORITY" "$work/xauth"
    chown nobody "$work/xauth"
    export XAUTHORITY=$work/xauth
fi
home=$(getent passwd nobody | cut -d: -f6)

mkdir "$work/bin"
cp "$program" "$work/bin/"
built=$(dirname "$program")
[ -f "$built/drelk.px8" ] && cp "$built/drelk.px8" "$work/bin/"
[ -d "$built/wav" ] && cp -r "$built/wav" "$work/bin/"
chmod -R a+rX "$work/bin"
program=$work/bin/$(basename "$program")

as_nobody() {
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"
}

# Starts the program as nobody with the environment in "$@", expects the one warning holding
# WORDS, answers it and expects the game window.
run_case() {
    local words=$1
    shift
    mkdir -p "$work/runtime-$case_no"
    chown nobody "$work/runtime-$case_no"
    chmod 700 "$work/runtime-$case_no"
    : >"$work/out.txt"
    as_nobody env -u HOME -u XDG_CONFIG_HOME XDG_RUNTIME_DIR="$work/runtime-$case_no" "$@" \
        "$program" >"$work/out.txt" 2>&1 &
    pid=$!
    local box
    box=$(e2e_window 60 "$pid")
    # A loaded machine may show the box before the line reaches the file.
    said() { grep -q 'cannot save its settings' "$work/out.txt"; }
    e2e_wait 10 said
    sleep 0.3
    if [ -z "$box" ]; then
        fail "no message and no window; output: $(cat "$work/out.txt")"
    else
        local lines
        lines=$(grep -c 'cannot save its settings' "$work/out.txt")
        [ "$lines" = 1 ] || fail "expected one line about the settings, got $lines: $(cat "$work/out.txt")"
        grep -qF -- "$words" "$work/out.txt" || fail "the reason \"$words\" is not given: $(cat "$work/out.txt")"
        xdotool windowfocus --sync "$box" key Return 2>/dev/null
        game_shown() {
            local w
            for w in $(xdotool search --onlyvisible --pid "$pid" --name '^Drelk$' 2>/dev/null); do
                xdotool getwindowgeometry "$w" | grep -Eq 'Geometry: 492x4[4-9][0-9]$' && return 0
            done
            return 1
        }
        e2e_wait 60 game_shown || fail "the game did not start after the message"
    fi
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
    sleep 0.5
}

case="no HOME: the user database's home folder, which does not exist"
case_no=1
run_case "no file can be made in the folder $home/.config/Pellworth/Drelk/"

case="a writable settings file in a read-only folder"
case_no=2
config=$work/config
mkdir -p "$config/Pellworth/Drelk"
printf '[Options]\nShowSplash=0\nSound On=1\n' >"$config/Pellworth/Drelk/drelk.ini"
chown -R nobody "$config"
chmod 644 "$config/Pellworth/Drelk/drelk.ini"
chmod 555 "$config/Pellworth/Drelk"
run_case "$config/Pellworth/Drelk/ (Permission denied)" XDG_CONFIG_HOME="$config"

[ "$failures" = 0 ] || exit 1
echo "drelk settings end-to-end: ok"
