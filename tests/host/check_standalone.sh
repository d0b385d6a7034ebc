#!/usr/bin/env bash
# The app that ./scripts/run starts: it comes up on a virtual display with no audio
# hardware, stays up, and ends cleanly when asked to.
set -uo pipefail
app=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT

xvfb-run -a "$app" >"$log" 2>&1 &
runner=$!
sleep 5

if ! kill -0 "$runner" 2>/dev/null; then
    echo "the app ended on its own within 5 s:"; cat "$log"; exit 1
fi
# The app that xvfb-run started, not another test's: ctest may run app tests side by side.
pid=$(pgrep -n -P "$runner" -x "$(basename "$app" | cut -c1-15)")
[ -n "$pid" ] || { echo "app process not found"; cat "$log"; exit 1; }

kill -TERM "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "the app did not stop within 10 s of SIGTERM"; kill -KILL "$pid"; exit 1
fi
wait "$runner"
status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 143 ] || { echo "app exited with status $status"; cat "$log"; exit 1; }
echo "standalone started and stopped (status $status)"
