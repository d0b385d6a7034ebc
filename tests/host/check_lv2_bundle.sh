#!/usr/bin/env bash
# The LV2 bundle as other hosts read it: valid Turtle, and lilv lists the plug-in with its ports.
set -euo pipefail
bundle=$1
uri=$2

for ttl in "$bundle"/*.ttl; do
    serdi -q -i turtle -o ntriples "$ttl" >/dev/null || { echo "invalid Turtle: $ttl"; exit 1; }
done

export LV2_PATH
LV2_PATH=$(dirname "$bundle")
lv2ls | grep -qxF "$uri" || { echo "lv2ls does not list $uri"; lv2ls; exit 1; }

# The 75 parameters, in order, with their names.
expected=$(for n in $(seq 16); do
    printf 'Pad %s Gain\nPad %s Keep\nPad %s Loop\nPad %s No Trigger\n' "$n" "$n" "$n" "$n"
done; printf '%s\n' "Fade Out" "Main Out" "Speaker" "Delay" "Fine" "Fade All Time" \
    "Main Out Mute" "Speaker Mute" "Automixer Trigger" "Group" "Loudness")
shown=$(grep -A1 'a lv2:Parameter' "$bundle/dsp.ttl" | sed -n 's/.*rdfs:label "\(.*\)".*/\1/p')
[ "$shown" = "$expected" ] || { echo "parameters differ:"; diff <(echo "$expected") <(echo "$shown"); exit 1; }

# Hosts list the one program as a preset by its label; an empty one shows as a nameless preset.
presets=$(grep -A3 'a pset:Preset' "$bundle/manifest.ttl" | sed -n 's/.*rdfs:label "\(.*\)".*/\1/p')
[ "$presets" = "QN Vorrel" ] || { echo "expected the one preset \"QN Vorrel\", the manifest names: $presets"; exit 1; }

for group in Main Speaker; do
    grep -qF "lv2:name \"$group\"" "$bundle/dsp.ttl" || { echo "no output group \"$group\""; exit 1; }
done

info=$(lv2info "$uri")
# One line per port: its types joined, so that "audio output" is one pattern.
ports=$(awk '/^\tPort [0-9]+:/ { if (t != "") print t; t = "" } /#(AudioPort|AtomPort|InputPort|OutputPort)/ { sub(/.*#/, ""); t = t " " $0 } END { if (t != "") print t }' <<<"$info")
audio_out=$(grep -cE 'AudioPort.*OutputPort|OutputPort.*AudioPort' <<<"$ports" || true)
audio_in=$(grep -cE 'AudioPort.*InputPort|InputPort.*AudioPort' <<<"$ports" || true)
atom_in=$(grep -cE 'AtomPort.*InputPort|InputPort.*AtomPort' <<<"$ports" || true)
[ "$audio_out" -eq 4 ] || { echo "expected 4 audio outputs, lv2info shows $audio_out"; exit 1; }
[ "$audio_in" -eq 0 ] || { echo "expected no audio input, lv2info shows $audio_in"; exit 1; }
[ "$atom_in" -ge 1 ] || { echo "no MIDI (atom) input port"; exit 1; }
echo "LV2 bundle ok: $uri"
