#!/usr/bin/env bash
# The app outlives its JACK server: the server is killed and started again (at another rate,
# then at the first one again), and each time the app joins it by itself within 2 s, as one
# client with its six ports, its connections as they were (one made by hand among them), a
# MIDI note through JACK still starts pad 1, and it has as many threads as before.
# Usage: check_standalone_jack_restart.sh <app> <qn_jack_note> <qn_app_settings>
set -uo pipefail
source "$(dirname "$0")/app_test.sh"
app=$1 note=$2 settings=$3

# A server name of the test's own, the same at every run: JACK takes back the place in its
# registry of a server of that name that was killed, and keeps a killed one of another name.
export JACK_DEFAULT_SERVER="qn-test-jack-restart"
scratch=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && stop "$app_pid"
    [ -n "${xserver:-}" ] && stop "$xserver"
    [ -n "${jackd_pid:-}" ] && stop "$jackd_pid"
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "$1"; echo "--- app:"; cat "$scratch/app.log"; exit 1; }

start_jackd() {
    jackd --no-realtime -d dummy -r "$1" -p 256 -P 4 >"$scratch/jackd.log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "jackd did not start:"; cat "$scratch/jackd.log"; exit 1
}
# The app's ports with what each is connected to, as jack_lsp lists them.
app_connections() { jack_lsp -c 2>/dev/null | awk '/^QN Vorrel/ { port = $0; print port; next } /^ / && port { print port " -> " $1 } /^[^ ]/ { port = "" }'; }
# The app's threads but the decode pool's workers, whose number follows the work they are given
# (a new server rate has the pads converted to it) up to one per core.
threads() { cat "/proc/$app_pid/task"/*/comm 2>/dev/null | grep -cvxF "QN decode"; }

start_jackd 48000
HOME="$scratch" "$settings" "$scratch" || { echo "could not write the app's settings"; exit 1; }
start_xvfb || exit 1
HOME="$scratch" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -qxF "QN Vorrel:MIDI in" && break; sleep 0.1; done
jack_lsp 2>/dev/null | grep -qxF "QN Vorrel:MIDI in" || fail "the app did not join the first server"

# A connection made by hand beside the ones the app makes itself.
jack_connect "QN Vorrel:Speaker L" "system:playback_1" || fail "could not connect Speaker L by hand"
sleep 1
before=$(app_connections)
echo "$before" | grep -qxF "QN Vorrel:Speaker L -> system:playback_1" || fail "the connection by hand is not listed: $before"
threads_before=$(threads)

for rate in 44100 48000; do
    kill -KILL "$jackd_pid"
    wait "$jackd_pid" 2>/dev/null
    sleep 1
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended with its server"
    start_jackd "$rate"
    up=$(date +%s%N)
    for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -qxF "QN Vorrel:MIDI out" && break; sleep 0.02; done
    joined_ms=$(( ($(date +%s%N) - up) / 1000000 ))
    jack_lsp 2>/dev/null | grep -qxF "QN Vorrel:MIDI out" || fail "the app did not join the server at $rate Hz"
    [ "$joined_ms" -le 2000 ] || fail "the app took $joined_ms ms to join the server at $rate Hz"
    sleep 0.5
    after=$(app_connections)
    [ "$after" = "$before" ] || fail "connections differ after the restart at $rate Hz: $(diff <(echo "$before") <(echo "$after"))"
    clients=$(jack_lsp 2>/dev/null | cut -d: -f1 | sort -u | grep -c '^QN Vorrel')
    [ "$clients" -eq 1 ] || fail "the app is $clients clients at $rate Hz"
    heard=$("$note" "QN Vorrel") || fail "the note could not be sent at $rate Hz: $heard"
    read -r _ silence _ tone <<<"$heard"
    awk -v b="$silence" -v a="$tone" 'BEGIN { exit !(b < 0.0001 && a > 0.1) }' \
        || fail "at $rate Hz, expected silence then pad 1's tone on Speaker: $heard"
    sleep 2
    echo "joined the server at $rate Hz in $joined_ms ms; $heard"
done
threads_after=$(threads)
[ "$threads_after" -eq "$threads_before" ] || fail "the app had $threads_before threads (besides its decode workers) and now has $threads_after"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "the app rejoined its server twice with its connections and $threads_after threads"
