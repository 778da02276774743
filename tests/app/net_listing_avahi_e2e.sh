#!/usr/bin/env bash
# Runs the listing test against a private Avahi daemon: a network namespace made here with one
# interface of its own, a system bus of its own (dbus-daemon) and avahi-daemon on it, so that
# nothing reaches the machine's network or its services. Skips (exit 77) saying why when any of
# them cannot be had.
#
# usage: net_listing_avahi_e2e.sh TEST-PROGRAM
set -uo pipefail
program=${1:?usage: net_listing_avahi_e2e.sh TEST-PROGRAM}
skip() {
    echo "net_listing_avahi_e2e: skipped: $*"
    exit 77
}

if [ "${DRELK_IN_NETNS:-}" != 1 ]; then
    for tool in unshare ip dbus-daemon dbus-send avahi-daemon; do
        command -v "$tool" >/dev/null || skip "no $tool"
    done
    # A network and a mount namespace: as root plain ones, otherwise inside a user namespace.
    flags=-nm
    [ "$(id -u)" = 0 ] || flags=-rnm
    unshare "$flags" true 2>/dev/null || skip "cannot make a network namespace here"
    exec env DRELK_IN_NETNS=1 timeout 120 unshare "$flags" "$0" "$@"
fi

work=$(mktemp -d) || exit 1
pids=()
finish() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

ip link set lo up || skip "cannot bring the namespace's loopback up"
# The daemon publishes on multicast interfaces only, and never on the loopback.
if ! ip link add drelk0 type dummy 2>/dev/null; then
    ip link add drelk0 type veth peer name drelk1 2>/dev/null || skip "cannot add an interface"
    ip link set drelk1 up
fi
ip link set drelk0 multicast on up && ip addr add 10.77.0.1/24 dev drelk0 ||
    skip "cannot set up the namespace's interface"

# The daemon keeps its pid file and socket in /run/avahi-daemon: here a folder of this test's.
mkdir -p "$work/run"
if ! mount --bind "$work/run" /run 2>/dev/null; then
    skip "cannot give the daemon a /run of its own"
fi
mkdir -p /run/avahi-daemon /run/dbus

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
cat >"$work/avahi.conf" <<CONF
[server]
host-name=drelk-test
use-ipv4=yes
use-ipv6=no
allow-interfaces=drelk0
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-addresses=yes
publish-hinfo=no
publish-workstation=no
[reflector]
[rlimits]
CONF

export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus"
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile &
pids+=($!)
for _ in $(seq 50); do
    [ -S "$work/system_bus" ] && break
    sleep 0.1
done
[ -S "$work/system_bus" ] || skip "the private system bus did not start"

avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$work/avahi.conf" >"$work/avahi.log" 2>&1 &
pids+=($!)
ready=0
for _ in $(seq 100); do
    if dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
        org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q 'int32 2'; then
        ready=1
        break
    fi
    sleep 0.1
done
if [ "$ready" != 1 ]; then
    cat "$work/avahi.log"
    skip "the private avahi-daemon did not come up"
fi

DRELK_PRIVATE_AVAHI=1 QT_QPA_PLATFORM=offscreen "$program" "${@:2}"
