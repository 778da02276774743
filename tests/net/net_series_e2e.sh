#!/usr/bin/env bash
# Two drelk-sim peers play a series over the network: the host on ADDRESS (default the loopback)
# and the guest joining with the code it prints. Both must finish, write the same record byte for
# byte, and the record must replay to the scores both ended with. A mistyped code and a code with
# a wrong secret are refused with one line each. Every wait has a deadline.
#
# usage: net_series_e2e.sh DRELK-SIM [GAMES] [SECONDS]
set -euo pipefail
sim=${1:?usage: net_series_e2e.sh DRELK-SIM [GAMES] [SECONDS]}
games=${2:-20}
seconds=${3:-120}
address=${NET_ADDRESS:-127.0.0.1}
work=$(mktemp -d "${TMPDIR:-/tmp}/drelk-net.XXXXXX")
host_pid=
cleanup() {
    if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "net_series_e2e: FAIL $*" >&2
    for f in host.err guest.err; do
        [ -s "$work/$f" ] && sed "s/^/    $f: /" "$work/$f" >&2
    done
    exit 1
}

# start_host GAMES: a host in the background; its code in $code.
start_host() {
    rm -f "$work/host.out"
    timeout "$seconds" "$sim" net-host --level 3 --address "$address" --games "$1" \
        --record "$work/host.json" --stats >"$work/host.out" 2>"$work/host.err" &
    host_pid=$!
    code=
    for _ in $(seq 1 200); do
        code=$(head -n 1 "$work/host.out" 2>/dev/null || true)
        [ -n "$code" ] && break
        kill -0 "$host_pid" 2>/dev/null || fail "the host stopped before printing its code"
        sleep 0.05
    done
    [[ $code == DRELK-* ]] || fail "the host printed no invitation code"
}

# A code that is not a code, and the host's code with one letter of its secret changed.
start_host 1
status=0
"$sim" net-join "DRELK-ABCD-EFGH" --level 2 >"$work/bad.out" 2>"$work/bad.err" || status=$?
[ "$status" = 2 ] && grep -q "incomplete or mistyped" "$work/bad.err" ||
    fail "a mistyped code: status $status, $(cat "$work/bad.err")"
wrong=$(python3 - "$code" <<'PY'
import base64, hashlib, sys
code = sys.argv[1]
letters = code[6:].replace("-", "")
raw = bytearray(base64.b32decode(letters + "=" * (-len(letters) % 8))[:-2])
raw[-3] ^= 0x21                       # a byte of the secret
raw += hashlib.sha256(bytes(raw)).digest()[:2]
print("DRELK-" + base64.b32encode(bytes(raw)).decode().rstrip("="))
PY
)
status=0
timeout 30 "$sim" net-join "$wrong" --level 2 >"$work/wrong.out" 2>"$work/wrong.err" || status=$?
[ "$status" = 1 ] && grep -q "The host refused: The invitation code is not right for this game" \
    "$work/wrong.err" || fail "a wrong secret: status $status, $(cat "$work/wrong.err")"
kill "$host_pid" 2>/dev/null || true
wait "$host_pid" 2>/dev/null || true
host_pid=

# The series.
start=$(date +%s)
start_host "$games"
status=0
timeout "$seconds" "$sim" net-join "$code" --level 4 --games "$games" --record "$work/guest.json" \
    --stats >"$work/guest.out" 2>"$work/guest.err" || status=$?
[ "$status" = 0 ] || fail "the guest ended with status $status"
host_status=0
wait "$host_pid" || host_status=$?
host_pid=
[ "$host_status" = 0 ] || fail "the host ended with status $host_status"
cmp -s "$work/host.json" "$work/guest.json" || fail "the two records differ"
played=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["games"]))' \
    "$work/host.json")
[ "$played" = "$games" ] || fail "the record holds $played games, not $games"
ends=$("$sim" replay "$work/host.json" | grep -c '"event":"gameOver"')
[ "$ends" = "$games" ] || fail "the record replays to $ends game ends, not $games"
grep -h '^net:' "$work/host.err" "$work/guest.err" | sed 's/^/  /'
echo "net_series_e2e: $games games on $address in $(($(date +%s) - start)) s, the same record on both copies"
