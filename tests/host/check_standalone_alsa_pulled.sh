#!/usr/bin/env bash
# The app outlives its ALSA device being pulled out, twice: it lives on with its pads, says so
# in its header with a way to the audio settings, and plays through the device again after
# its return (it tries once a second; the time it took is printed). The device is one of the tests' own (an alsa-lib plug-in that fails every
# call with ENODEV while it is "gone", as a pulled USB interface does), which counts the loud
# frames it is given: pad 1's one-second tone, fired by a click, must be among them.
# Usage: check_standalone_alsa_pulled.sh <app> <qn_app_settings> <the device's alsa-lib module>
set -uo pipefail
source "$(dirname "$0")/app_test.sh"
app=$1 settings=$2 module=$3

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

cat >"$scratch/.asoundrc" <<CONF
pcm_type.qnstage { lib "$module" }
pcm.qnstage { type qnstage  stats "$scratch/stats"  gone "$scratch/gone"  hint.description "QN test stage" }
CONF
HOME="$scratch" "$settings" "$scratch" "QN test stage" || { echo "could not write the app's settings"; exit 1; }

# The device's counts: frames taken and loud frames, since it was last opened.
frames() { awk '{ print $1 + 0 }' "$scratch/stats" 2>/dev/null || echo 0; }
loud() { awk '{ print $2 + 0 }' "$scratch/stats" 2>/dev/null || echo 0; }
threads() { ls "/proc/$app_pid/task" | wc -l; }
# Waits (in tenths of a second, at most $1) for the device to be taking frames again.
playing_within() {
    local before now
    before=$(frames)
    for _ in $(seq "$1"); do
        sleep 0.1
        now=$(frames)
        [ "$now" -ne "$before" ] && return 0
    done
    return 1
}
# Pad 1 clicked: the tone must reach the device (most of its 48,000 frames). A busy machine
# may take its time: the click is made again only while nothing of the tone has arrived after
# 5 s (a click a window not yet ready lost; a second one on a sounding pad would fade it), and
# the tone is waited for up to 60 s.
fire_pad_1() {
    local before tries=0
    before=$(loud)
    for i in $(seq 600); do
        if [ $((i % 50)) -eq 1 ] && [ "$(loud)" -eq "$before" ]; then
            xdotool mousemove $((X + 198 + 66)) $((Y + HEIGHT - 742 + 48 + 64)) click 1
            tries=$((tries + 1))
        fi
        sleep 0.1
        if [ "$(loud)" -ge $((before + 40000)) ]; then
            [ "$tries" -gt 1 ] && echo "pad 1 was clicked $tries times before it was heard (a busy machine)"
            return 0
        fi
    done
    return 1
}

start_xvfb || exit 1
HOME="$scratch" "$app" >"$scratch/app.log" 2>&1 &
app_pid=$!
find_app_window || fail "no window within 10 s"
playing_within 300 || fail "the app did not play through the device within 30 s"
fire_pad_1 || fail "pad 1 was not heard before the device was pulled: $(cat "$scratch/stats")"
threads_before=$(threads)

for round in 1 2; do
    touch "$scratch/gone"
    # The app says the device is gone after a second without blocks; then it tries it again.
    sleep 2
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended when the device was pulled (round $round)"
    if [ "$round" -eq 2 ]; then
        # The header's button, left of the scale button, leads to another device meanwhile.
        # Clicked again every 2 s while no dialog came: a busy app may say so late.
        for i in $(seq 300); do
            [ $((i % 20)) -eq 1 ] && xdotool mousemove $((X + WIDTH - 50 - 8 - 60)) $((Y + HEIGHT - 742 - 26 + 13)) click 1
            dialog=$(xdotool search --name '^Audio/MIDI Settings$' 2>/dev/null) && break
            sleep 0.1
        done
        [ -n "${dialog:-}" ] || fail "the header offered no way to the audio settings while the device was gone"
        xdotool mousemove --window "$dialog" 20 20 click 1 key Escape
        for _ in $(seq 50); do xdotool search --onlyvisible --name '^Audio/MIDI Settings$' >/dev/null 2>&1 || break; sleep 0.1; done
        xdotool search --onlyvisible --name '^Audio/MIDI Settings$' >/dev/null 2>&1 && fail "the audio settings did not close"
    fi
    rm "$scratch/gone"
    back=$(date +%s%N)
    # It tries once a second: a loaded machine may add some, a fault never lets it play again.
    playing_within 300 || fail "the app did not open the device again within 30 s of its return (round $round)"
    back_ms=$(( ($(date +%s%N) - back) / 1000000 ))
    fire_pad_1 || fail "pad 1 was not heard after the device returned (round $round): $(cat "$scratch/stats")"
    echo "round $round: playing again $back_ms ms after the device returned; pad 1 heard"
done
sleep 1
threads_after=$(threads)
[ "$threads_after" -eq "$threads_before" ] || fail "the app had $threads_before threads and now has $threads_after"
grep -q "JUCE Assertion" "$scratch/app.log" && fail "the app hit a JUCE assertion"
echo "the app outlived its device being pulled twice, with its pads and $threads_after threads"
