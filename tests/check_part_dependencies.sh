#!/usr/bin/env bash
# The parts of engine/ that other processes meet (the listener, the ducker, the measurement)
# depend on the shared protocol (engine/shared), never on each other; and engine/ never on
# the adapters or the windows.
set -euo pipefail
cd "$1"
status=0
for part in listener ducker measure; do
    for other in listener ducker measure; do
        [ "$part" = "$other" ] && continue
        if grep -rn "#include \"engine/$other/" "engine/$part"; then
            echo "engine/$part includes engine/$other"
            status=1
        fi
    done
done
if grep -rnE '#include "(plugin|editor)/' engine; then
    echo "engine/ includes an adapter or a window"
    status=1
fi
exit $status
