#!/usr/bin/env bash
# The app keeps the show while it runs, not only when it quits: a change made in the window
# (KEYS switched on) is in its settings within seconds, so that a crash (here kill -KILL)
# loses nothing; the app started again comes back with it.
# Usage: check_standalone_crash.sh <app> <qn_app_settings>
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
fail() { echo "$1"; echo "--- app:"; grep -v BadAtom "$scratch/app.log"; exit 1; }

HOME="$scratch" "$settings" "$scratch" || { echo "could not write the app's settings"; exit 1; }
settings_file="$scratch/.config/QN Vorrel.settings"
# Whether the saved state holds `text` (grep reads it all: no broken pipe for the reader).
has() { saved_state "$settings_file" | grep -cF "$1" >/dev/null; }
has 'tone.wav' || fail "the settings hold no show to begin with"

start_xvfb || exit 1
HOME="$scratch" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
find_app_window || fail "no window within 10 s"
# The settings were written by a plain processor, whose KEYS is off.
has 'keys="0"' || fail "KEYS is not off to begin with"
# KEYS lies at (24, 52, 150, 26) in the pads' editor, at the window's foot.
xdotool mousemove $((X + 24 + 75)) $((Y + HEIGHT - 742 + 52 + 13)) click 1
kept=
for _ in $(seq 100); do
    has 'keys="1"' && { kept=yes; break; }
    sleep 0.1
done
[ -n "$kept" ] || fail "the change was not in the settings within 10 s"
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
has 'tone.wav' || fail "the killed app left no show in its settings"
has 'keys="1"' || fail "the killed app lost the change"

HOME="$scratch" "$app" >>"$scratch/app.log" 2>&1 &
app_pid=$!
find_app_window || fail "the app did not start again"
sleep 3
has 'keys="1"' || fail "the app started again without the change"
has 'tone.wav' || fail "the app started again without its pad"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "the app kept its show through a kill"
