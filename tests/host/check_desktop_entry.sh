#!/usr/bin/env bash
# The menu entry that ./scripts/run installs: desktop-file-validate accepts it, its Exec
# quotes the app's path as the Desktop Entry rules want, it lands in $XDG_DATA_HOME (or
# ~/.local/share without it), and the logo is there in every icon size it names.
# Usage: check_desktop_entry.sh <path of the built app>
set -euo pipefail
app=$1
install="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-desktop-entry"
id=invalid.quenlith.qnvorrel
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "$1"; [ -f "${entry:-}" ] && cat "$entry"; exit 1; }

# desktop-file-validate exits 0 on the errors it calls "will be fatal in the future".
validate() {
    local report
    if ! report=$(desktop-file-validate "$1" 2>&1) || grep -qE '(error|warning):' <<<"$report"; then
        fail "desktop-file-validate rejects the entry: $report"
    fi
}

# Where the entry goes: $XDG_DATA_HOME when set, leaving the home alone; else under the home.
mkdir -p "$scratch/home" "$scratch/data"
HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" "$install" "$app" >/dev/null
[ -z "$(ls -A "$scratch/home")" ] || fail "wrote into the home although XDG_DATA_HOME is set"
entry="$scratch/data/applications/$id.desktop"
(unset XDG_DATA_HOME; HOME="$scratch/home" "$install" "$app" >/dev/null)
cmp -s "$entry" "$scratch/home/.local/share/applications/$id.desktop" \
    || fail "no entry in ~/.local/share/applications without XDG_DATA_HOME"

validate "$entry"
grep -qxF "Icon=$id" "$entry" || fail "the entry does not name the icon $id:"
for size in 16 32 48 64 128 256; do
    icon="$scratch/data/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    shown=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$icon")
    [ "$shown" = "$size,$size" ] || fail "the ${size}x${size} icon is $shown"
done

# App paths and the Exec line each must give: quoted, with " ` $ \ escaped inside the quotes,
# every backslash then doubled, and % doubled.
cases=(
    '/opt/QN Vorrel/QN Vorrel'                'Exec="/opt/QN Vorrel/QN Vorrel"'
    '/opt/say "hi"/QN Vorrel'                 'Exec="/opt/say \\"hi\\"/QN Vorrel"'
    '/opt/$HOME`x`/QN Vorrel'                 'Exec="/opt/\\$HOME\\`x\\`/QN Vorrel"'
    '/opt/back\slash/QN Vorrel'               'Exec="/opt/back\\\\slash/QN Vorrel"'
    '/opt/100%/QN Vorrel'                     'Exec="/opt/100%%/QN Vorrel"'
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    XDG_DATA_HOME="$scratch/case" "$install" "${cases[i]}" >/dev/null
    entry="$scratch/case/applications/$id.desktop"
    grep -qxF "${cases[i + 1]}" "$entry" || fail "for the app ${cases[i]} expected ${cases[i + 1]}, got:"
    validate "$entry"
done
echo "desktop entry and icons ok"
