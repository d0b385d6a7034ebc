#!/usr/bin/env bash
# The app's "Reset to default state" from its Options menu, driven by the keyboard on a virtual
# screen: it asks first (Esc keeps the show), a reset keeps the show it replaced beside it in
# the settings, and "Restore the show before the reset" brings it back.
# Usage: check_standalone_reset.sh <app> <qn_app_settings>
set -uo pipefail
source "$(dirname "$0")/app_test.sh"
app=$1 settings=$2

export JACK_DEFAULT_SERVER="qn-test-none-$$"
scratch=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && stop "$app_pid"
    [ -n "${xserver:-}" ] && stop "$xserver"
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $1"; echo "--- app:"; grep -v BadAtom "$scratch/app.log"; exit 1; }

HOME="$scratch" "$settings" "$scratch" || { echo "could not write the app's settings"; exit 1; }
settings_file="$scratch/.config/QN Vorrel.settings"
# Whether the saved state (or the kept one) holds `text`.
has() { saved_state "$settings_file" | grep -cF "$1" >/dev/null; }
kept_has() { saved_state "$settings_file" filterStateBeforeReset | grep -cF "$1" >/dev/null; }
has 'tone.wav' || fail "the settings hold no show to begin with"

start_xvfb || exit 1
HOME="$scratch" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
find_app_window || fail "no window within 10 s"
# The Options button, in the window's own title bar, and an item of its menu, which opens under
# the pointer: its items lie 11, 42, 65, 96 and 119 pixels below it.
options_item() {
    local below=(0 11 42 65 96 119)
    xdotool mousemove $((X + 38)) $((Y + 12)) click 1
    sleep 1
    xdotool mousemove $((X + 98)) $((Y + 12 + below[$1])) click 1
    sleep 1
}

# The question's window while it is on the screen.
question() { xdotool search --name '^Reset the show\?$' 2>/dev/null | head -1; }
# Options > Reset, until its question is on the screen (a click the menu was not ready for is
# lost on a busy machine), three times at most.
ask_reset() {
    for _ in 1 2 3; do
        options_item 4
        for _ in $(seq 50); do [ -n "$(question)" ] && return 0; sleep 0.1; done
    done
    return 1
}
# A key to the question, given the focus first, and again while the question stays (a focus
# request the virtual screen leaves unanswered loses the key).
answer() {
    local window
    for _ in 1 2 3 4 5; do
        window=$(question)
        [ -n "$window" ] || return 0
        xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool key "$1"
        sleep 1
    done
    [ -z "$(question)" ]
}

ask_reset || fail "Options > Reset to default state asked nothing"
answer Escape || fail "Esc did not close the question"
sleep 3
has 'tone.wav' || fail "Esc in the question reset the show"
kept_has 'tone.wav' && fail "a reset that was not made kept a show aside"

ask_reset || fail "Options > Reset to default state asked nothing the second time"
answer Return || fail "Return did not answer the question"
until_true kept_has 'tone.wav' || fail "the reset kept no show aside"
until_true eval '! has tone.wav' || fail "the reset left the show as it was"

options_item 5
until_true has 'tone.wav' || fail "Restore did not bring the show back"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "the reset asked first, kept the show aside, and Restore brought it back"
