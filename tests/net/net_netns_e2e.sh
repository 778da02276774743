#!/usr/bin/env bash
# The series of net_series_e2e.sh inside a network namespace made here, its loopback slowed by
# 200 ms each way and losing 5 % of its packets (tc netem). Skips (exit 77) saying why when no
# namespace can be made or the kernel has no netem.
#
# usage: net_netns_e2e.sh DRELK-SIM [GAMES] [SECONDS]
set -uo pipefail
sim=${1:?usage: net_netns_e2e.sh DRELK-SIM [GAMES] [SECONDS]}
games=${2:-2}
seconds=${3:-240}
here=$(cd "$(dirname "$0")" && pwd)

if [ "${DRELK_IN_NETNS:-}" != 1 ]; then
    command -v unshare >/dev/null || { echo "net_netns_e2e: skipped: no unshare"; exit 77; }
    command -v tc >/dev/null || { echo "net_netns_e2e: skipped: no tc (iproute2)"; exit 77; }
    # As root a plain network namespace; otherwise one inside a user namespace.
    flags=-n
    [ "$(id -u)" = 0 ] || flags=-rn
    if ! unshare "$flags" true 2>/dev/null; then
        echo "net_netns_e2e: skipped: cannot make a network namespace here"
        exit 77
    fi
    exec env DRELK_IN_NETNS=1 unshare "$flags" "$0" "$@"
fi

ip link set lo up || { echo "net_netns_e2e: cannot bring the namespace's loopback up" >&2; exit 1; }
if ! error=$(tc qdisc add dev lo root netem delay 200ms loss 5% 2>&1); then
    echo "net_netns_e2e: skipped: this kernel offers no netem ($error)"
    exit 77
fi
echo "net_netns_e2e: loopback in a new namespace: $(tc qdisc show dev lo)"
exec "$here/net_series_e2e.sh" "$sim" "$games" "$seconds"
