# What the Wayland end-to-end tests share, sourced by them: the checks that skip a test, a work
# folder with private runtime and settings folders, and a weston that the test starts itself.
# Before sourcing, set plugins to Qt's platform plugin folder. Afterwards: fail, $work, $pid
# (the game, killed at the end), $settings, start_weston BACKEND [OPTION...] and game_area.

skip() {
    echo "skipped: $*"
    exit 77
}
command -v weston >/dev/null || skip "weston is missing"
ls "$plugins"/libqwayland-*.so >/dev/null 2>&1 ||
    skip "Qt's wayland platform plugin is missing in $plugins"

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
settings=$XDG_CONFIG_HOME/Pellworth/Drelk/drelk.ini
export WAYLAND_DISPLAY=drelk-e2e-$$

# No panel and a plain background that is none of the game's colours.
cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff102030
INI

# Starts weston with BACKEND and the options; false when its socket does not appear.
start_weston() {
    local backend=$1
    shift
    weston --backend="$backend" "$@" --socket="$WAYLAND_DISPLAY" --config="$work/weston.ini" \
        --log="$work/weston.log" >/dev/null 2>&1 &
    weston_pid=$!
    _weston_ready() { [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || ! kill -0 "$weston_pid" 2>/dev/null; }
    e2e_wait 30 _weston_ready
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && return 0
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    weston_pid=""
    return 1
}

# The game picture's background colour marks its client area in the screenshot FILE, printed
# as WxH+X+Y; COLOUR (#RRGGBB) is that background.
game_area() {
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -trim -format '%wx%h%O' info: 2>/dev/null
}
