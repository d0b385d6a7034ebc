#!/usr/bin/env bash
# An LV2 bundle as the LV2 tools judge it: lv2_validate finds no error against the installed
# LV2 vocabularies, and the audio ports have the names given as symbol=name, in port order.
# Usage: check_lv2_valid.sh <bundle> <uri> <symbol=name>...
set -euo pipefail
bundle=$1
uri=$2
shift 2

# lv2_validate splits its arguments at spaces, and our bundles' names have them.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -R "$bundle" "$copy/plugin.lv2"

if ! report=$(lv2_validate "$copy"/plugin.lv2/*.ttl 2>&1) || grep -q '^error' <<<"$report"; then
    echo "lv2_validate finds errors in $bundle:"
    echo "$report"
    exit 1
fi

export LV2_PATH=$copy
# One line per audio port: symbol=name.
ports=$(lv2info "$uri" | awk '
    function flush() { if (audio) print symbol "=" name; audio = 0 }
    /^\tPort [0-9]+:/ { flush() }
    /#AudioPort$/ { audio = 1 }
    /^\t\tSymbol:/ { symbol = $2 }
    /^\t\tName:/ { sub(/^\t\tName: +/, ""); name = $0 }
    END { flush() }')
expected=$(printf '%s\n' "$@")
[ "$ports" = "$expected" ] || { echo "audio ports differ:"; diff <(echo "$expected") <(echo "$ports"); exit 1; }
echo "LV2 bundle valid, audio ports named: $uri"
