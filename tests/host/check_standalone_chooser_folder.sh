#!/usr/bin/env bash
# The file chooser opens where the last file chosen came from: on a virtual screen, pad 2's
# chooser opens the folder listed first in the home folder and takes its first file; pad 3's
# chooser then takes the first row it lists, which is that file only where it opened in that
# folder.
# Usage: check_standalone_chooser_folder.sh <app> <qn_app_settings>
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
mkdir -p "$scratch/show files"
cp "$scratch/tone.wav" "$scratch/show files/sting.wav"
# How many pads the saved show has on the sting.
stings() { saved_state "$settings_file" | grep -ao 'sting.wav' | wc -l; }
# Opens the chooser of an empty pad at a place of the editor and double-clicks the first row
# of its list as many times as asked, a second apart (a folder opens, a file is chosen).
choose() {
    local px=$1 py=$2 title=$3 times=$4 dialog=
    xdotool mousemove $((X + px)) $((Y + HEIGHT - 742 + py)) click 1
    for _ in $(seq 100); do dialog=$(xdotool search --name "^$title\$" 2>/dev/null | head -1); [ -n "$dialog" ] && break; sleep 0.1; done
    [ -n "$dialog" ] || fail "no chooser \"$title\""
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/D/')"
    for _ in $(seq "$times"); do
        xdotool mousemove $((DX + 86)) $((DY + 94)) click --repeat 2 --delay 80 1
        sleep 1
    done
}

start_xvfb || exit 1
HOME="$scratch" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
find_app_window || fail "no window within 10 s"

choose 406 111 "Choose an audio file for pad 2" 2
until_true eval '[ "$(stings)" -ge 1 ]' || fail "pad 2 did not take the file in the folder"
choose 548 111 "Choose an audio file for pad 3" 1
until_true eval '[ "$(stings)" -ge 2 ]' || fail "pad 3's chooser did not open in the folder of the last file chosen"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "the second chooser opened where the first file came from"
