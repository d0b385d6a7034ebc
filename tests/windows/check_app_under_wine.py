#!/usr/bin/python3
"""The Windows app under Wine as a user meets it: on a virtual screen of its own, playing into a
PulseAudio server of its own whose only sink is a null one. The app starts with pad 1 holding a
440 Hz tone and "delay" at 100 ms (its last session's settings), and its device has four
outputs. Loop and then pad 1 are clicked: the tone is heard on the sink's monitor, Speaker on
outputs 3-4 and Main 100 ms later on 1-2, and the pad's tile keeps repainting while it sounds (two screenshots of
it differ). REMOTE is clicked, its link read off the screen by zbar, and the page is served to
curl from Linux, and refused without the token.

Usage: check_app_under_wine.py <QN Vorrel.exe> <qn_app_settings.exe> <renders folder>
"""
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
import app_test  # noqa: E402

WINE = "/usr/lib/wine/wine64"
RATE = 48000
# A device with four outputs, as Wine's WASAPI names them: Main on 1-2, Speaker on 3-4.
CHANNELS = 4
CHANNEL_MAP = "front-left,front-right,front-center,lfe"
MAIN_DELAY_MS = 100
# Where the editor's controls lie (x, y in its 982 x 742), at the window's foot.
PAD_1_TILE = (198, 76, 132, 120)
PAD_1 = (264, 136)
LOOP = (873, 285)
REMOTE = (59, 275)


def fail(message, scratch=None):
    print(f"FAIL: {message}")
    if scratch is not None:
        for log in ("app.log", "pulse.log"):
            path = os.path.join(scratch, log)
            if os.path.exists(path):
                print(f"--- {log}:")
                print(open(path, errors="replace").read()[-4000:])
    sys.exit(1)


def wait_for(what, seconds, condition, scratch):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.2)
    fail(f"{what}: not within {seconds} s", scratch)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def channels_from(path, start_byte):
    """The monitor's recording from a byte offset on, one list of floats per channel."""
    with open(path, "rb") as recording:
        recording.seek(start_byte)
        data = recording.read()
    heard = array.array("f")
    heard.frombytes(data[: len(data) // (4 * CHANNELS) * 4 * CHANNELS])
    return [heard[c::CHANNELS] for c in range(CHANNELS)]


def tone_in(channel):
    """The frequency and level (RMS) of a channel's loudest tenth of a second, when one rises
    above the floor; None in silence. The loudest is whole, not a sound's onset."""
    window = RATE // 10
    best = None
    for start in range(0, len(channel) - window + 1, window):
        part = channel[start:start + window]
        rms = math.sqrt(sum(v * v for v in part) / window)
        if rms > 0.03 and (best is None or rms > best[1]):
            rising = sum(1 for a, b in zip(part, part[1:]) if a < 0.0 <= b)
            best = (rising * RATE / window, rms)
    return best


def onset(channel):
    return next((i for i, v in enumerate(channel) if abs(v) > 0.1), None)


def main():
    app, settings, renders = sys.argv[1:4]
    os.makedirs(renders, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="qn-wine-app-")
    processes = []
    runtime = os.path.join(scratch, "run")
    os.makedirs(runtime, mode=0o700)
    # The sound server lives in a runtime folder of the test's own: nothing else on the
    # machine finds it (ALSA's default turns to a PulseAudio server it can reach).
    env = dict(os.environ, HOME=scratch, XDG_RUNTIME_DIR=runtime, WINEPREFIX=os.path.join(scratch, "wine"),
               WINEDEBUG="-all")
    env.pop("PULSE_SERVER", None)
    try:
        pulse_log = open(os.path.join(scratch, "pulse.log"), "w")
        processes.append(subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr",
             "-L", "module-native-protocol-unix", "-L", f"module-null-sink sink_name=show rate={RATE} channels={CHANNELS} channel_map={CHANNEL_MAP}"],
            env=env, stdout=pulse_log, stderr=pulse_log))
        wait_for("the PulseAudio server", 30, lambda: subprocess.run(
            ["pactl", "info"], env=env, capture_output=True, check=False).returncode == 0, scratch)
        display = app_test.start_xvfb(processes)
        if display is None:
            fail("no X server could be started", scratch)
        env["DISPLAY"] = display

        # A Wine of the test's own with its X11 and PulseAudio drivers.
        subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Audio", "/d", "pulse", "/f"],
                       env=env, capture_output=True, check=True)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
        subprocess.run([WINE, settings, windows_path(scratch), f"--main-delay={MAIN_DELAY_MS}"], env=env, check=True)

        recording = os.path.join(scratch, "heard.raw")
        processes.append(subprocess.Popen(
            ["parecord", "--device=show.monitor", "--raw", "--format=float32le", f"--rate={RATE}", f"--channels={CHANNELS}", f"--channel-map={CHANNEL_MAP}",
             recording], env=env))
        app_log = open(os.path.join(scratch, "app.log"), "w")
        processes.append(subprocess.Popen([WINE, app], env=env, stdout=app_log, stderr=app_log))

        # Wine's window holds the editor (742 high) under the framework's title bar.
        def settled():
            return app_test.settled_window(env, min_height=742)

        geometry = wait_for("the app's window", 120, settled, scratch)
        left, top = geometry["X"], geometry["Y"] + geometry["HEIGHT"] - 742

        def click(place):
            subprocess.run(["xdotool", "mousemove", str(left + place[0]), str(top + place[1]), "click", "1"],
                           env=env, check=True)
            time.sleep(0.3)

        def tile(name):
            x, y, w, h = PAD_1_TILE
            shot = os.path.join(renders, name)
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size", f"{w}x{h}",
                            "-i", f"{env['DISPLAY']}+{left + x},{top + y}", "-frames:v", "1", "-f", "rawvideo",
                            "-pix_fmt", "rgb24", shot + ".rgb"], env=env, check=True)
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                            "-video_size", f"{w}x{h}", "-i", shot + ".rgb", shot], check=True)
            pixels = open(shot + ".rgb", "rb").read()
            os.remove(shot + ".rgb")
            return pixels

        # The session's file is loaded in the background: pad 1 shows it before it is clicked.
        wait_for("the monitor's recording", 30, lambda: os.path.exists(recording), scratch)
        time.sleep(2)
        before = tile("wine-app-pad1-before.png")
        click(LOOP)
        start_byte = os.path.getsize(recording)
        if any(tone_in(c) for c in channels_from(recording, 0)):
            fail("the sink heard a tone before pad 1 was clicked", scratch)
        click(PAD_1)

        def all_four():
            heard = channels_from(recording, start_byte)
            tones = [tone_in(c) for c in heard]
            return (heard, tones) if all(tones) else None

        heard, tones = wait_for("the tone on all four of the sink's channels", 30, all_four, scratch)
        # The file's 0.5 sine at unity on both outputs: -9.0 dBFS RMS in each channel.
        for channel, (frequency, level) in enumerate(tones, 1):
            if abs(frequency - 440) > 20 or abs(20 * math.log10(level) + 9.03) > 1.0:
                fail(f"channel {channel} heard {frequency:.0f} Hz at {20 * math.log10(level):.1f} dBFS, "
                     "not pad 1's 440 Hz tone at -9.0", scratch)
        # Main (1-2) is Speaker (3-4) delayed by "delay".
        lag_ms = (onset(heard[0]) - onset(heard[2])) * 1000 / RATE
        if abs(lag_ms - MAIN_DELAY_MS) > 2:
            fail(f"Main came {lag_ms:.1f} ms after Speaker, not {MAIN_DELAY_MS} ms", scratch)
        print(f"a click on pad 1 was heard in all four channels (440 Hz, -9.0 dBFS), "
              f"Main on 1-2 {lag_ms:.2f} ms after Speaker on 3-4")

        playing = tile("wine-app-pad1-playing.png")
        if playing == before:
            fail("pad 1's tile did not repaint when it was clicked", scratch)
        later = wait_for("pad 1's tile repainted while it sounds", 20,
                         lambda: (lambda shot: shot if shot != playing else None)(tile("wine-app-pad1-later.png")),
                         scratch)
        print(f"pad 1's tile repainted while it sounds ({sum(a != b for a, b in zip(playing, later))} bytes changed)")

        click(REMOTE)
        shot = os.path.join(scratch, "screen.png")

        def link():
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size", "1280x1024",
                            "-i", env["DISPLAY"], "-frames:v", "1", shot], env=env, check=False)
            read = subprocess.run(["zbarimg", "--raw", "-q", shot], capture_output=True, text=True, check=False)
            return read.stdout.strip() if read.stdout.startswith("http://") else None

        url = wait_for("REMOTE's link on the screen", 30, link, scratch)
        # The link names the machine's address; curl asks on loopback, where the app listens.
        address = url.split("/")[2]
        port = int(address.split(":")[1])
        local = url.replace(f"//{address}", f"//127.0.0.1:{port}", 1)
        page = subprocess.run(["curl", "-sS", "-m", "10", "-w", "\n%{http_code}", local], capture_output=True,
                              text=True, check=False)
        body, _, status = page.stdout.rpartition("\n")
        if status != "200" or "<title>QN Vorrel</title>" not in body:
            fail(f"curl did not get the remote page from {url} (status {status!r}: {page.stderr})", scratch)
        refused = subprocess.run(["curl", "-sS", "-m", "10", "-o", "/dev/null", "-w", "%{http_code}",
                                  f"http://127.0.0.1:{port}/"], capture_output=True, text=True, check=False)
        if refused.stdout != "403":
            fail(f"the page without the token answered {refused.stdout!r}, not 403", scratch)
        print(f"REMOTE served the page to curl on port {port}, and refused it without the token")
    finally:
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        app_test.stop_all(processes)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
