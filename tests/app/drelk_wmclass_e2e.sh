#!/usr/bin/env bash
# The desktop entry's StartupWMClass is the class the running window really has (read with xprop).
# Usage: drelk_wmclass_e2e.sh PROGRAM DESKTOP_FILE (run inside xvfb-run).
set -euo pipefail
program=$1
. "$(dirname "$0")/e2e_lib.sh"
entry=$2
work=$(mktemp -d)
pid=""
# The program is let go of before its folders: it writes its settings on the way out.
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work" || true
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/Pellworth/Drelk" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Options]\nShowSplash=0\nSound On=0\n' >"$XDG_CONFIG_HOME/Pellworth/Drelk/drelk.ini"
fail() { echo "FAIL: $*"; exit 1; }

wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted" ] || fail "the desktop entry names no StartupWMClass"

"$program" &
pid=$!
window=$(e2e_window 60 "$pid") || fail "no window with the caption Drelk"
# WM_CLASS(STRING) = "instance", "class": docks match the class.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ "$class" = "$wanted" ] || fail "the window's class is '$class', the desktop entry says '$wanted'"
echo "drelk window class: ok ($class)"
