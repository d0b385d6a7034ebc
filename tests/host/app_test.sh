# Sourced by the app's tests.

# Ends a process, forcibly when it has not ended within 5 s. The app goes first, while its
# display and its JACK server are still there to let it end.
stop() {
    local pid=$1
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
}

# Starts an X server of the test's own and sets DISPLAY and xserver (its pid). Numbers from
# 100 up: the framework connects to :0 when DISPLAY is not set, so a server there would
# become the display of tests that run beside this one.
start_xvfb() {
    local n
    for n in $(seq 100 199); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        xserver=$!
        for _ in $(seq 50); do
            [ -S "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
            kill -0 "$xserver" 2>/dev/null || break
            sleep 0.1
        done
        kill "$xserver" 2>/dev/null
    done
    echo "no X server could be started"
    return 1
}

# Waits (10 s at most) for the app's main window to be on the screen at its full size, and sets
# X, Y, WIDTH and HEIGHT to where it is; fails when it does not come.
find_app_window() {
    local window geometry
    for _ in $(seq 100); do
        for window in $(xdotool search --name '^QN Vorrel$' 2>/dev/null); do
            geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || continue
            eval "$geometry"
            [ "${HEIGHT:-0}" -ge 768 ] && { sleep 1; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Runs a command until it succeeds, 15 s at most (the app writes its settings two seconds after
# a change); fails when it never does.
until_true() {
    for _ in $(seq 150); do "$@" && return 0; sleep 0.1; done
    return 1
}

# The processor state the app keeps in its settings file under a key (filterState unless
# named), as text.
saved_state() {
    python3 - "$1" "${2:-filterState}" <<'READ'
import re, sys
# JUCE's own base64: "<size>.", then six bits a character, lowest bits first.
TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
text = open(sys.argv[1], encoding="utf-8").read()
found = re.search(r'name="%s" val="(\d+)\.([^"]*)"' % re.escape(sys.argv[2]), text)
if found:
    out = bytearray(int(found.group(1)))
    for k, c in enumerate(found.group(2)):
        value = TABLE.index(c)
        for i in range(6):
            bit = k * 6 + i
            if value >> i & 1 and bit // 8 < len(out):
                out[bit // 8] |= 1 << (bit % 8)
    print(out.decode("utf-8", "replace"))
READ
}
