# Sourced by the Windows scripts: a Wine of their own for the Windows programs they run.
# Usage: qn_fresh_wine <prefix folder>
qn_wine=/usr/lib/wine/wine64

qn_fresh_wine() {
    export WINEPREFIX=$1 WINEDEBUG=-all
    rm -rf "$WINEPREFIX"
    # Without a display Wine can make no window, not even the hidden one the framework's
    # message queue lives in, and messages posted from other threads are lost: Wine's null
    # graphics driver gives windows without a screen.
    "$qn_wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
    # The prefix's own processes (its desktop among them) started with the default driver:
    # every process starts again once they have all ended.
    wineserver -w
}

# A Linux path as Windows programs under Wine name it (drive Z: is the whole file system).
qn_wine_path() {
    echo "Z:$(echo "$1" | tr / '\\')"
}
