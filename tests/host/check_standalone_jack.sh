#!/usr/bin/env bash
# The app under a JACK server (the dummy backend, no sound card): it starts on JACK by itself,
# registers its four outputs and MIDI in and out, a note sent through JACK starts pad 1, heard
# on the Speaker pair, and pad 1's light (note 36 at velocity 127) comes out of MIDI out. Then
# started again over what a failed choice of JACK in the settings dialog saved (the type
# without a device), it is on JACK again rather than silent.
# Usage: check_standalone_jack.sh <app> <qn_jack_note> <qn_app_settings>
set -uo pipefail
source "$(dirname "$0")/app_test.sh"
app=$1 note=$2 settings=$3

# A server name of the test's own, the same at every run: JACK takes back the place in its
# registry of a server of that name that was killed, and keeps a killed one of another name.
export JACK_DEFAULT_SERVER="qn-test-jack"
scratch=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && stop "$app_pid"
    [ -n "${dump_pid:-}" ] && stop "$dump_pid"
    [ -n "${xserver:-}" ] && stop "$xserver"
    [ -n "${jackd_pid:-}" ] && stop "$jackd_pid"
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "$1"; echo "--- app:"; cat "$scratch/app.log"; exit 1; }

jackd --no-realtime -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { echo "jackd did not start:"; cat "$scratch/jackd.log"; exit 1; }

# A new user's first start, but with pad 1 holding a tone from the last session.
HOME="$scratch" "$settings" "$scratch" || { echo "could not write the app's settings"; exit 1; }
start_xvfb || exit 1
HOME="$scratch" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -qxF "QN Vorrel:MIDI in" && break; sleep 0.1; done

ports=$(jack_lsp 2>/dev/null | grep '^QN Vorrel:')
expected=$(printf '%s\n' "QN Vorrel:Main L" "QN Vorrel:Main R" "QN Vorrel:Speaker L" "QN Vorrel:Speaker R" \
    "QN Vorrel:MIDI in" "QN Vorrel:MIDI out")
[ "$ports" = "$expected" ] || fail "the app's JACK ports differ: $(diff <(echo "$expected") <(echo "$ports"))"
jack_lsp -t "QN Vorrel:MIDI in" | grep -q midi || fail "MIDI in is not a MIDI port"
jack_lsp -t "QN Vorrel:MIDI out" | grep -q midi || fail "MIDI out is not a MIDI port"

# A MIDI monitor of JACK's own tools on the app's MIDI out, standing in for a lit controller.
jack_midi_dump qn-lights >"$scratch/lights.txt" 2>&1 &
dump_pid=$!
for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -qxF "qn-lights:input" && break; sleep 0.1; done
jack_connect "QN Vorrel:MIDI out" "qn-lights:input" || fail "the monitor could not be connected to MIDI out"

heard=$("$note" "QN Vorrel") || fail "the note could not be sent: $heard"
read -r _ before _ after <<<"$heard"
awk -v b="$before" -v a="$after" 'BEGIN { exit !(b < 0.0001 && a > 0.1) }' \
    || fail "expected silence before the note and the tone after it on the Speaker pair: $heard"
for _ in $(seq 20); do grep -qiE "90 24 7f" "$scratch/lights.txt" && break; sleep 0.1; done
grep -qiE "90 24 7f" "$scratch/lights.txt" \
    || fail "pad 1's light (90 24 7f) did not come out of MIDI out: $(cat "$scratch/lights.txt")"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "the app plays on JACK and lights pad 1: $heard"

stop "$app_pid"
HOME="$scratch" "$settings" "$scratch" --failed-jack || { echo "could not write the app's settings"; exit 1; }
HOME="$scratch" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -qxF "QN Vorrel:MIDI in" && break; sleep 0.1; done
jack_lsp 2>/dev/null | grep -qxF "QN Vorrel:Speaker L" || fail "over a failed choice of JACK the app did not open JACK"
heard=$("$note" "QN Vorrel") || fail "the note could not be sent: $heard"
read -r _ before _ after <<<"$heard"
awk -v a="$after" 'BEGIN { exit !(a > 0.1) }' || fail "over a failed choice of JACK pad 1 was not heard: $heard"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "over a failed choice of JACK the app opens JACK again: $heard"
