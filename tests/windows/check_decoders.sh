#!/usr/bin/env bash
# Real files from another program (FFmpeg's encoders), decoded by the Windows build as its
# player does (under Wine) and by the Linux build: the same frames within 1e-4. The formats the
# two builds read with the same code (JUCE's readers, libmpg123) must agree; those the system
# decodes (Media Foundation on Windows, FFmpeg on Linux) must open, and where they differ the
# test says how (frames, the offset that lines them up, the difference left). The Linux
# build's decoders are held to FFmpeg's and to hand-written files by its own tests.
# Usage: check_decoders.sh <Windows qn_decode_dump.exe> <Linux qn_decode_dump>
set -euo pipefail
dump=$1 linux_dump=$2
# Wine hands a program its Unix arguments in the locale's character set: UTF-8, whatever the
# caller's locale, so that a name in any script reaches it whole.
export LC_ALL=C.UTF-8
wine=/usr/lib/wine/wine64
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One second of 440 Hz on the left and 660 Hz on the right, at -6 dBFS, 44.1 kHz.
source=(-f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1" -f lavfi
    -i "sine=frequency=660:sample_rate=44100:duration=1" -filter_complex "[0][1]amerge=inputs=2,volume=0.5")
# name, file, who decodes it on Windows (ours or the system), encoder arguments
formats=(
    "WAV 16-bit|tone.wav|ours|-c:a pcm_s16le"
    "WAV named in three scripts|Jingles é/Applaus für Öl 日本.wav|ours|-c:a pcm_s24le"
    "FLAC|tone.flac|ours|-c:a flac"
    "Ogg Vorbis|tone.ogg|ours|-c:a libvorbis -q:a 6"
    "MP3|tone.mp3|ours|-c:a libmp3lame -b:a 192k"
    "AAC in .m4a|tone-aac.m4a|system|-c:a aac -b:a 192k"
    "ALAC in .m4a|tone-alac.m4a|system|-c:a alac"
)
status=0
for entry in "${formats[@]}"; do
    IFS='|' read -r name file decoder codec <<< "$entry"
    mkdir -p "$(dirname "$scratch/$file")"
    # shellcheck disable=SC2086
    ffmpeg -nostdin -loglevel error -y "${source[@]}" $codec "$scratch/$file"
    "$linux_dump" "$scratch/$file" "$scratch/$file.linux.raw" > /dev/null
    if ! said=$("$wine" "$dump" "$(winpath "$scratch/$file")" "$(winpath "$scratch/$file.qn.raw")" | tr -d '\r'); then
        echo "$name: refused by the Windows build"; status=1; continue
    fi
    python3 - "$name" "$said" "$decoder" "$scratch/$file.linux.raw" "$scratch/$file.qn.raw" <<'PY' || status=1
import array, sys
name, said, decoder, reference, ours = sys.argv[1:6]
a, b = array.array('f'), array.array('f')
a.frombytes(open(reference, 'rb').read()); b.frombytes(open(ours, 'rb').read())
frames_a, frames_b = len(a) // 2, len(b) // 2
def worst(offset):
    # Windows' frame i + offset against Linux's frame i, both channels.
    pairs = range(max(0, -offset), min(frames_a, frames_b - offset))
    return max((abs(a[2 * i + c] - b[2 * (i + offset) + c]) for i in pairs for c in (0, 1)), default=0.0)
same = worst(0)
print(f"{name}: {said}; {frames_b} frames against Linux's {frames_a}, largest difference {same:.2e}")
if frames_a == frames_b and same <= 1e-4:
    sys.exit(0)
if decoder == "ours":
    print(f"{name}: the Windows build decodes it differently from the Linux build")
    sys.exit(1)
best = min(((k, worst(k)) for k in range(-32, 33)), key=lambda p: p[1])
print(f"{name}: decoded differently by Windows' own decoder here: {frames_b - frames_a:+d} frames, "
      f"lined up {best[0]:+d} frames later with a largest difference of {best[1]:.2e}")
PY
done
exit $status
