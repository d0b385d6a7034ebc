#!/usr/bin/env bash
# MEASURE with the player and Link in two Wine processes (qn_room_host), Link after the
# player in each cycle and before it: each run must set the room's delay within 0.05 ms.
# Usage: check_two_process_measure.sh <qn_room_host.exe> <player module> <link module>
set -euo pipefail
host=$1 player=$2 link=$3
wine=/usr/lib/wine/wine64
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

status=0
for link_first in 0 1; do
    run="$scratch/run$link_first"
    mkdir -p "$run/shared"
    room=$(winpath "$run/room.bin") shared=$(winpath "$run/shared")
    "$wine" "$host" link "$(winpath "$link")" "$room" "$shared" > "$run/link.log" 2>&1 &
    pids+=($!)
    if ! "$wine" "$host" player "$(winpath "$player")" "$room" "$shared" "$link_first" > "$run/player.log" 2>&1; then
        status=1
    fi
    wait "${pids[-1]}" || { echo "Link's process failed:"; cat "$run/link.log"; status=1; }
    cat "$run/player.log"
done
exit $status
