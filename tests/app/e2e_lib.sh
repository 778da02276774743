#!/usr/bin/env bash
# Waiting helpers shared by the end-to-end scripts: each waits on the event it needs until a
# deadline in seconds, so a loaded machine slows a test down rather than failing it.

# e2e_now: milliseconds on a clock that only goes forward.
e2e_now() {
    local up
    read -r up _ </proc/uptime
    echo $((${up%.*} * 1000 + 10#${up#*.} * 10))
}

# e2e_wait SECONDS COMMAND [ARG...]: runs COMMAND every tenth of a second until it succeeds
# (status 0) or SECONDS have gone by (status 1). COMMAND runs at least once.
e2e_wait() {
    local seconds=$1
    shift
    local deadline=$(($(e2e_now) + seconds * 1000))
    while true; do
        "$@" && return 0
        [ "$(e2e_now)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# e2e_window SECONDS PID: prints the first visible window named "Drelk" of the process PID (any
# process when PID is empty) once it is there; status 1 when none came in time.
e2e_window() {
    local seconds=$1 pid=$2 found=""
    _e2e_find() {
        if [ -n "$pid" ]; then
            found=$(xdotool search --onlyvisible --pid "$pid" --name '^Drelk$' 2>/dev/null | head -1)
        else
            found=$(xdotool search --onlyvisible --name '^Drelk$' 2>/dev/null | head -1)
        fi
        [ -n "$found" ]
    }
    e2e_wait "$seconds" _e2e_find || return 1
    echo "$found"
}
