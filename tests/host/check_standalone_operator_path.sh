#!/usr/bin/env bash
# An operator's path through the app, by mouse and keys on a virtual screen: the app started
# before JACK (no output), JACK chosen in the audio settings, KEYS on, pad 1 set to loop and
# fired by its key after a click on each switch, and with pad 1 looping a click on an empty pad
# (which must open nothing), "Load..." (which opens the chooser) and STOP ALL by Shift+Esc with
# the chooser in front. Pad 1's state is read from the app's MIDI out (its light).
# Usage: check_standalone_operator_path.sh <app> <qn_app_settings>
set -uo pipefail
source "$(dirname "$0")/app_test.sh"
app=$1 settings=$2

# A server name of the test's own, the same at every run: JACK takes back the place in its
# registry of a server of that name that was killed, and keeps a killed one of another name.
export JACK_DEFAULT_SERVER="qn-test-operator-path"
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
# Pad 1's light as the app last sent it: 127 playing, 1 loaded.
pad1() {
    local status note velocity
    read -r status note velocity < <(grep -oE '(90|80) 24 [0-9a-f]{2}' "$scratch/lights.txt" 2>/dev/null | tail -1)
    [ -n "${velocity:-}" ] || return 0
    [ "$status" = 80 ] && echo 0 || echo $((16#$velocity))
}
pad1_is() { [ "$(pad1)" = "$1" ]; }
# A click at a place of the 982 x 742 editor, which sits at the window's bottom.
click_at() { xdotool mousemove $((X + $1)) $((Y + HEIGHT - 742 + $2)) click 1; sleep 0.3; }

HOME="$scratch" "$settings" "$scratch" || { echo "could not write the app's settings"; exit 1; }
start_xvfb || exit 1
HOME="$scratch" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
find_app_window || fail "no window within 10 s"

# JACK comes after the app, which has no output yet; the header's button opens the settings.
jackd --no-realtime -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
until_true jack_lsp >/dev/null 2>&1 || fail "jackd did not start"
xdotool mousemove $((X + WIDTH - 120)) $((Y + HEIGHT - 742 - 14)) click 1
dialog=
for _ in $(seq 100); do dialog=$(xdotool search --name '^Audio/MIDI Settings$' 2>/dev/null | head -1); [ -n "$dialog" ] && break; sleep 0.1; done
[ -n "$dialog" ] || fail "the header's button opened no audio settings"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/D/')"
# The device type's box, then JACK in its menu.
xdotool mousemove $((DX + 311)) $((DY + 27)) click 1
sleep 1
xdotool mousemove $((DX + 213)) $((DY + 74)) click 1
until_true eval 'jack_lsp 2>/dev/null | grep -qxF "QN Vorrel:MIDI out"' || fail "JACK chosen in the dialog did not open"
xdotool key Escape
sleep 1

jack_midi_dump lights >"$scratch/lights.txt" 2>&1 &
dump_pid=$!
until_true eval 'jack_lsp 2>/dev/null | grep -qxF "lights:input"' || fail "the light monitor did not come up"
jack_connect "QN Vorrel:MIDI out" "lights:input" || fail "could not connect the light monitor"

click_at 100 64    # KEYS
click_at 873 285   # Loop, for the selected pad 1
for switch in "100 96" "57 186" "100 216"; do    # LEARN, OSC, From the network: each twice
    read -r sx sy <<<"$switch"
    click_at "$sx" "$sy"
    click_at "$sx" "$sy"
    xdotool key 1
    until_true pad1_is 127 || fail "after a click on the switch at $switch, key 1 did not fire pad 1 (light $(pad1))"
    xdotool key shift+Escape
    until_true pad1_is 1 || fail "after a click on the switch at $switch, Shift+Esc did not stop pad 1 (light $(pad1))"
done
echo "after a click on each switch, the keys fire and stop the pads"

xdotool key 1
until_true pad1_is 127 || fail "key 1 did not fire pad 1"
click_at 406 111   # an empty pad, while pad 1 loops
sleep 1
xdotool search --name '^Choose an audio file' >/dev/null 2>&1 && fail "a click on an empty pad opened a dialog while a pad sounded"
click_at 828 352   # Load...
until_true eval "xdotool search --name '^Choose an audio file for pad 2' >/dev/null 2>&1" || fail "Load... opened no chooser"
pad1_is 127 || fail "pad 1 stopped looping before STOP ALL (light $(pad1))"
xdotool key shift+Escape
until_true pad1_is 1 || fail "Shift+Esc with the chooser in front did not stop pad 1 (light $(pad1))"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "with the chooser in front of a looping pad, Shift+Esc stopped it"
