"""Shared by the tests that drive the app from Python (on Linux, and under Wine): a virtual
screen of a test's own, the app's main window on it, and the end of what a test started."""
import os
import subprocess
import time


def start_xvfb(processes):
    """Starts an X server from :100 up (the framework connects to :0 when DISPLAY is not set,
    so a server there would become the display of tests beside this one), appends it to
    `processes` and returns its display name; None when none could be started."""
    for n in range(100, 200):
        if os.path.exists(f"/tmp/.X{n}-lock"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                processes.append(xvfb)
                return f":{n}"
            if xvfb.poll() is not None:
                break
            time.sleep(0.1)
        xvfb.kill()
    return None


def app_window(env, min_height=768):
    """Where the app's main window is now (X, Y, WIDTH, HEIGHT), once it is at least
    `min_height` tall; None before."""
    found = subprocess.run(["xdotool", "search", "--name", "^QN Vorrel$"], env=env, capture_output=True,
                           text=True, check=False).stdout.split()
    for candidate in found:
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", candidate], env=env, capture_output=True,
                               text=True, check=False).stdout
        geometry = dict(line.split("=") for line in shell.split())
        if int(geometry.get("HEIGHT", 0)) >= min_height:
            return {k: int(v) for k, v in geometry.items()}
    return None


def settled_window(env, min_height=768):
    """The window where it stands still for half a second (it opens at the screen's corner and
    is then centred, later on a busy machine); None while it moves or is not there."""
    first = app_window(env, min_height)
    time.sleep(0.5)
    return first if first is not None and first == app_window(env, min_height) else None


def stop_all(processes):
    """Ends what a test started, the last started first, forcibly where it has not ended
    within 5 s."""
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
