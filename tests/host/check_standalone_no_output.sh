#!/usr/bin/env bash
# Where no audio output can be opened (no sound card, no JACK server), the app says so in its
# window's header, with a button that opens the audio settings, instead of lighting pads nobody
# hears. The button is pressed where the header shows it, and the settings must open.
# Usage: check_standalone_no_output.sh <app>
set -uo pipefail
source "$(dirname "$0")/app_test.sh"
app=$1

if grep -qE '^ *[0-9]+ \[' /proc/asound/cards 2>/dev/null; then
    echo "this machine has a sound card, so an output opens: skipped"
    exit 77
fi
export JACK_DEFAULT_SERVER="qn-test-none-$$"
scratch=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && stop "$app_pid"
    [ -n "${xserver:-}" ] && stop "$xserver"
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

start_xvfb || exit 1

HOME="$scratch" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
# The app's main window, once it is on the screen at its full size.
find_app_window || { echo "no window within 10 s"; cat "$scratch/app.log"; exit 1; }
# The window: its title bar, then the 26-pixel header over the 742-pixel pads; the button sits
# 120 pixels wide to the left of the 44-pixel scale button.
xdotool mousemove $((X + WIDTH - 50 - 8 - 60)) $((Y + HEIGHT - 742 - 26 + 13)) click 1
# The settings scan every audio and MIDI device before they show, which can take seconds.
for _ in $(seq 300); do
    settings=$(xdotool search --name '^Audio/MIDI Settings$' 2>/dev/null) && break
    sleep 0.1
done
[ -n "${settings:-}" ] || {
    echo "the header's button did not open the audio settings; windows on the screen:"
    for window in $(xdotool search --name '.' 2>/dev/null); do xdotool getwindowname "$window"; done
    cat "$scratch/app.log"
    exit 1
}
grep -q "JUCE Assertion" "$scratch/app.log" && { echo "the app hit a JUCE assertion"; cat "$scratch/app.log"; exit 1; }
echo "the app says it has no audio output and opens the audio settings"
