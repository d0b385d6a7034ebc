#!/usr/bin/env bash
# The app keeps its JACK connections: one to a client that quits and comes back (a lit
# controller's monitor on MIDI out) is made again when the client returns; connections made by
# hand come back at the app's next start; one undone by hand stays undone.
# Usage: check_standalone_jack_connections.sh <app> <qn_app_settings>
set -uo pipefail
source "$(dirname "$0")/app_test.sh"
app=$1 settings=$2

# A server name of the test's own, the same at every run: JACK takes back the place in its
# registry of a server of that name that was killed, and keeps a killed one of another name.
export JACK_DEFAULT_SERVER="qn-test-jack-connections"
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
fail() { echo "FAIL: $1"; echo "--- app:"; grep -v BadAtom "$scratch/app.log"; exit 1; }

jackd --no-realtime -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { echo "jackd did not start:"; cat "$scratch/jackd.log"; exit 1; }

connected() { jack_lsp -c "QN Vorrel:$1" 2>/dev/null | grep -qxF "   $2"; }
start_app() {
    HOME="$scratch" "$app" >>"$scratch/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -qxF "QN Vorrel:MIDI out" && return 0; sleep 0.1; done
    fail "the app did not come up on JACK"
}
start_lights() {
    jack_midi_dump lights >/dev/null 2>&1 &
    dump_pid=$!
    until_true eval 'jack_lsp 2>/dev/null | grep -qxF "lights:input"' || fail "the monitor did not come up"
}

HOME="$scratch" "$settings" "$scratch" || { echo "could not write the app's settings"; exit 1; }
start_xvfb || exit 1
start_app
start_lights
jack_connect "QN Vorrel:MIDI out" "lights:input" || fail "could not connect MIDI out by hand"
sleep 1

stop "$dump_pid"
until_true eval '! jack_lsp 2>/dev/null | grep -qxF "lights:input"' || fail "the monitor did not quit"
start_lights
until_true connected "MIDI out" "lights:input" || fail "MIDI out was not connected again when the monitor came back"
echo "a client that came back got its connection again"

# The settings are written within two seconds of a change.
sleep 3
stop "$app_pid"
start_app
until_true connected "MIDI out" "lights:input" || fail "the app's next start did not make the connection again"
echo "the app's next start made the connection again"

jack_disconnect "QN Vorrel:MIDI out" "lights:input" || fail "could not disconnect by hand"
sleep 1
stop "$dump_pid"
sleep 1
start_lights
sleep 2
connected "MIDI out" "lights:input" && fail "a connection undone by hand came back"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "a connection undone by hand stayed undone"
