#!/usr/bin/env bash
# MEASURE for real: the app on a JACK server (the dummy backend, asynchronous, 48 kHz, 256
# frames), its Speaker L through a third-party delay line with a sample-exact delay (x42's
# nodelay in its own jalv) into QN Vorrel Link in another jalv, MEASURE clicked in the app's
# window, with a client that makes the server report xruns. Each delay is also measured
# by jack_delay on the same delay line; the result, read from the measure table the app
# publishes, must lie within 0.05 ms of the delay set (the run may ask to measure again, but
# never give another number).
# Usage: check_measure_jack.sh <app> <Link's LV2 bundle> <qn_jack_late>
set -uo pipefail
source "$(dirname "$0")/app_test.sh"
app=$1 link_bundle=$2 late=$3
rate=48000 period=256
link_uri="https://quenlith.invalid/plugins/qn-vorrel-link"
delay_uri="http://gareus.org/oss/lv2/nodelay"

# A server, a shared folder and a home of the test's own. The server's name is the same at
# every run: JACK takes back the place in its registry of a server of that name that was
# killed, and keeps a killed one of another name.
export JACK_DEFAULT_SERVER="qn-test-measure"
scratch=$(mktemp -d)
export TMPDIR="$scratch/tmp"
mkdir -p "$TMPDIR" "$scratch/home"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do stop "$pid"; done
    [ -n "${app_pid:-}" ] && stop "$app_pid"
    [ -n "${xserver:-}" ] && stop "$xserver"
    [ -n "${jackd_pid:-}" ] && stop "$jackd_pid"
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $1"; echo "--- app:"; tail -20 "$scratch/app.log"; exit 1; }
wait_for_port() {
    for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -qxF "$1" && return 0; sleep 0.1; done
    return 1
}
wait_for_late_client() {
    for _ in $(seq 100); do grep -q "late every" "$scratch/late.log" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}
# A plug-in in a jalv of its own. Its standard input is a pipe this script holds open, so that
# its console never reads the end of its input and quits.
mkfifo "$scratch/console"
exec 7<>"$scratch/console"
start_jalv() {
    local name=$1; shift
    jalv -n "$name" "$@" <&7 >"$scratch/$name.log" 2>&1 &
    pids+=($!)
}
# What the listener wrote for the latest run: each click's number, whether it was dated in the
# player's frames, and how often Link's own clock started again during the run; and how often
# the player's count of frames lost step with the server's.
detections() {
    python3 -c '
import struct, sys
table = open(sys.argv[1], "rb").read()
run, _, _, count = struct.unpack_from("<iiIi", table, 0)
heard = []
for e in range(max(0, min(count, 64))):
    entry, click, _, _, clock = struct.unpack_from("<iIqfI", table, 16 + 24 * e)
    if entry == run:
        heard.append("%d%s/%d" % (click, "" if clock & 1 else " undated", (clock >> 8) & 255))
lost = struct.unpack_from("<I", open(sys.argv[2], "rb").read(), 36)[0]
print("run %d heard: %s; the player lost step %d times" % (run, ", ".join(heard) or "nothing", lost))' \
        "$TMPDIR/Quenlith/measure_v1.bin" "$TMPDIR/Quenlith/cycle_v1.bin"
}
# The Main delay the player has in force ("delay" + "fine"), from the table it publishes.
delay_in_force() {
    python3 -c 'import struct, sys; print("%.4f" % struct.unpack_from("<f", open(sys.argv[1], "rb").read(), 1552)[0])' \
        "$TMPDIR/Quenlith/measure_v1.bin"
}

jackd --no-realtime -d dummy -r "$rate" -p "$period" >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { echo "jackd did not start:"; cat "$scratch/jackd.log"; exit 1; }

start_xvfb || exit 1
HOME="$scratch/home" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
wait_for_port "QN Vorrel:Speaker L" || fail "the app did not come up on JACK"
LV2_PATH="$(cd "$(dirname "$link_bundle")" && pwd)" HOME="$scratch/home" start_jalv link "$link_uri"
wait_for_port "link:audio_in_1" || { cat "$scratch/link.log"; fail "Link did not come up in jalv"; }

find_app_window || fail "no window within 10 s"
# MEASURE, under the Delay knob: (252, 716) in the 982 x 742 editor at the window's bottom.
measure_x=$((X + 252)) measure_y=$((Y + HEIGHT - 742 + 716))

# A client that finishes late every hundredth cycle by one and a half periods, for the length of
# the test, as one does on a busy machine: the server reports xruns and clients miss cycles,
# on a machine of two cores as on one of many, whatever else it is doing.
"$late" late 100 8 >"$scratch/late.log" 2>&1 &
pids+=($!)
wait_for_late_client || fail "the late client did not come up"
xruns_before=$(grep -c "XRun" "$scratch/jackd.log")

previous=$(delay_in_force)
printf '%8s %10s %12s %12s %s\n' frames "set (ms)" "jack_delay" "MEASURE" "runs"
for frames in 1800 44 5926 38400; do
    expected=$(awk -v f="$frames" -v r="$rate" 'BEGIN { printf "%.4f", f * 1000 / r }')
    start_jalv "delay$frames" -c "delay=$frames" "$delay_uri"
    wait_for_port "delay$frames:out" || fail "the delay line did not come up"

    # jack_delay's own loop closes through one more cycle of the server: its reading, less a
    # period, is the delay line's.
    reading=$(timeout 4 jack_delay -O "delay$frames:in" -I "delay$frames:out" 2>/dev/null | awk '/frames/ { f = $1 } END { print f }')
    reference=$(awk -v j="$reading" -v p="$period" 'BEGIN { printf "%.3f", j - p }')
    awk -v j="$reference" -v f="$frames" 'BEGIN { exit !(j == f) }' \
        || fail "jack_delay reads $reading frames through a delay of $frames frames"

    jack_connect "QN Vorrel:Speaker L" "delay$frames:in" && jack_connect "delay$frames:out" "link:audio_in_1" \
        || fail "could not connect the delay line"
    result="" runs=0
    # As a user would, MEASURE again after a run that asked to: up to eight, on a busy machine.
    for runs in 1 2 3 4 5 6 7 8; do
        xdotool mousemove "$measure_x" "$measure_y" click 1
        sleep 7.5
        now=$(delay_in_force)
        if awk -v n="$now" -v e="$expected" 'BEGIN { exit !(n - e <= 0.05 && e - n <= 0.05) }'; then
            result=$now
            break
        fi
        # Asking to measure again leaves the delay as it was; any other number is wrong.
        [ "$now" = "$previous" ] || fail "MEASURE set $now ms through a delay of $expected ms"
        echo "  run $runs through $expected ms asked to measure again: $(detections)"
    done
    [ -n "$result" ] || fail "eight runs through $expected ms all asked to measure again"
    printf '%8s %10s %12s %12s %s\n' "$frames" "$expected" "$(awk -v j="$reference" -v r="$rate" 'BEGIN { printf "%.4f", j * 1000 / r }')" "$result" "$runs"
    previous=$result

    jack_disconnect "QN Vorrel:Speaker L" "delay$frames:in"
    stop "${pids[-1]}" 2>/dev/null
    for index in "${!pids[@]}"; do
        kill -0 "${pids[$index]}" 2>/dev/null || unset 'pids[index]'
    done
    pids=("${pids[@]}")
done

xruns=$(($(grep -c "XRun" "$scratch/jackd.log") - xruns_before))
[ "$xruns" -gt 0 ] || fail "the server reported no xrun: the case was not tried"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "MEASURE matched every delay on JACK, through $xruns xrun reports of the server"
