#!/usr/bin/python3
"""The remote page in a real browser: Debian's Chromium, headless, at a phone's size and with
touch, driven by chromedriver, against the built player (the VST3 or the LV2 in a small host,
or the app on a JACK server). The link is read off the player's window on a virtual screen by
zbar, as a phone's camera reads it. Then: a tap on a pad plays it in the player, a change in
the player shows on the page, STOP ALL stops, the page refuses to open without the token, and
when the player goes the page says so and nothing listens any more.

Usage: check_remote_browser.py vst3|lv2 <qn_remote_host> <renders folder>
       check_remote_browser.py app <app> <renders folder> <qn_app_settings>
"""
import os
import re
import queue
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.interaction import POINTER_TOUCH
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By

import app_test
from phone_browser import browser, fail, wait_for


def start_xvfb(processes):
    display = app_test.start_xvfb(processes)
    if display is None:
        fail("no X server could be started")
    return display


def saved_state(settings_file):
    """The processor state the app keeps in its settings, as text (JUCE's own base64: "<size>.",
    then six bits a character, lowest first); empty while there is none."""
    table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    try:
        text = open(settings_file, encoding="utf-8").read()
    except OSError:
        return ""
    found = re.search(r'name="filterState" val="(\d+)\.([^"]*)"', text)
    if not found:
        return ""
    out = bytearray(int(found.group(1)))
    for k, c in enumerate(found.group(2)):
        value = table.index(c)
        for i in range(6):
            bit = k * 6 + i
            if value >> i & 1 and bit // 8 < len(out):
                out[bit // 8] |= 1 << (bit % 8)
    return out.decode("utf-8", "replace")


def link_on_screen(display, scratch, renders, again=None):
    """The address in the QR code on the screen, as zbar reads it; `again` shows the link once
    more when a while has gone by without it (a window may not have been ready for a click)."""
    shot = os.path.join(scratch, "screen.png")
    for attempt in range(20):
        if again is not None and attempt in (6, 13):
            again()
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x1024",
                        "-i", display, "-frames:v", "1", shot], check=False)
        read = subprocess.run(["zbarimg", "--raw", "-q", shot], capture_output=True, text=True, check=False)
        if read.stdout.startswith("http://"):
            return read.stdout.strip()
        time.sleep(0.5)
    shutil.copy(shot, os.path.join(renders, "remote-link-not-found.png"))
    fail("no QR code with the page's address on the screen (see remote-link-not-found.png)")


def status_of(url):
    try:
        with urllib.request.urlopen(url, timeout=5) as response:
            return response.status
    except urllib.error.HTTPError as error:
        return error.code


def listens(port):
    with socket.socket() as probe:
        probe.settimeout(1)
        return probe.connect_ex(("127.0.0.1", port)) == 0


def tap(driver, element):
    """A finger's tap: touch down and up on the element's centre."""
    finger = PointerInput(POINTER_TOUCH, "finger")
    actions = ActionBuilder(driver, mouse=finger)
    actions.pointer_action.move_to(element).pointer_down().pause(0.05).pointer_up()
    actions.perform()


def pad_state(driver, pad):
    return driver.find_element(By.CSS_SELECTOR, f'.pad[data-pad="{pad}"]').get_attribute("data-state")


def console_errors(driver):
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


class Host:
    """The small host around a built plug-in, and what it says of Speaker's level."""

    def __init__(self, program, fmt, scratch, env):
        self.process = subprocess.Popen([program, fmt, scratch], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=open(os.path.join(scratch, "host.log"), "w"), text=True, env=env)
        self.lines = queue.Queue()
        self.level = 0.0
        self.ready = False
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put((time.monotonic(), line.strip()))

    def take(self):
        """Reads what the host said so far; the time of the last level change."""
        last = None
        while not self.lines.empty():
            when, line = self.lines.get()
            if line == "ready":
                self.ready = True
            elif line.startswith("level "):
                self.level = float(line.split()[1])
                last = when
        return last

    def say(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()


def check_plugin(fmt, program, renders, scratch, processes):
    display = start_xvfb(processes)
    env = dict(os.environ, DISPLAY=display, HOME=os.path.join(scratch, "home"), TMPDIR=os.path.join(scratch, "tmp"))
    for folder in ("home", "tmp"):
        os.makedirs(os.path.join(scratch, folder), exist_ok=True)
    host = Host(program, fmt, scratch, env)
    processes.append(host.process)
    wait_for("the host showing the link", 60, lambda: host.take() or host.ready)
    url = link_on_screen(display, scratch, renders, lambda: host.say("link"))
    port = int(url.split(":")[2].split("/")[0])
    print(f"{fmt}: the link read off the screen: {url[:url.rfind('/', 0, -1) + 5]}...")

    wrong = url[:-3] + ("0/" if url[-2] != "0" else "1/")
    for what, address in (("no token", f"http://127.0.0.1:{port}/"), ("a wrong token", wrong)):
        if status_of(address) != 403:
            fail(f"the page opened with {what}")

    driver = browser()
    try:
        driver.get(url)
        wait_for("16 tiles with pad 3 loaded", 30,
                 lambda: len(driver.find_elements(By.CSS_SELECTOR, ".pad")) == 16 and pad_state(driver, 3) == "loaded")

        # A tap on pad 3 plays it in the player: Speaker carries its level.
        host.take()
        tapped = time.monotonic()
        tap(driver, driver.find_element(By.CSS_SELECTOR, '.pad[data-pad="3"]'))
        def heard_pad_3():
            changed = host.take()
            return changed if changed is not None and abs(host.level - 0.15) < 0.011 else None

        heard = wait_for("pad 3 heard after the tap", 15, heard_pad_3)
        print(f"{fmt}: tap to pad 3 heard on Speaker: {(heard - tapped) * 1000:.0f} ms (WebDriver's tap included)")
        wait_for("pad 3 shown playing", 15, lambda: pad_state(driver, 3) == "playing")
        # Pad 3's cue colour, pad 7's label; the show warns 29 s before a pad's end, so the
        # 30 s pad flashes a second after its start.
        pad3 = driver.find_element(By.CSS_SELECTOR, '.pad[data-pad="3"]')
        if pad3.get_attribute("data-colour") != "4":
            fail(f"pad 3 shows colour {pad3.get_attribute('data-colour')!r}, not 4")
        wait_for("pad 3 flashing in its last seconds", 15, lambda: pad3.get_attribute("data-ending") == "true")
        if "Seven" not in driver.find_element(By.CSS_SELECTOR, '.pad[data-pad="7"] .name').text:
            fail("pad 7 does not show its label")

        # A change in the player (a MIDI note for pad 7) shows on the page.
        changed = time.monotonic()
        host.say("note 42")
        wait_for("pad 7 shown playing after its MIDI note", 15, lambda: pad_state(driver, 7) == "playing")
        print(f"{fmt}: MIDI note to pad 7 shown playing on the page: {(time.monotonic() - changed) * 1000:.0f} ms")
        time.sleep(0.3)
        driver.save_screenshot(os.path.join(renders, f"remote-page-{fmt}.png"))

        # The tabs: page 2 ("Band") shows its pad 4, which plays; back on page 1, page 2's tab
        # still says it sounds.
        tab = lambda page: driver.find_elements(By.CSS_SELECTOR, ".tab")[page - 1]
        if tab(2).text != "Band":
            fail(f"page 2's tab reads {tab(2).text!r}, not 'Band'")
        tap(driver, tab(2))
        wait_for("page 2 shown", 15,
                 lambda: tab(2).get_attribute("aria-current") == "true" and pad_state(driver, 4) == "loaded")
        tap(driver, driver.find_element(By.CSS_SELECTOR, '.pad[data-pad="4"]'))
        # Fired, it fades out the pads of page 1 (their keep switch is off) and sounds alone.
        wait_for("page 2's pad 4 heard alone after the tap", 15, lambda: (host.take(), abs(host.level - 0.55) < 0.011)[1])
        tap(driver, tab(1))
        wait_for("page 1 shown again, page 2 marked as sounding", 15,
                 lambda: tab(1).get_attribute("aria-current") == "true" and "sounding" in tab(2).get_attribute("class"))
        driver.save_screenshot(os.path.join(renders, f"remote-page-tabs-{fmt}.png"))

        tap(driver, driver.find_element(By.ID, "stop-all"))
        wait_for("silence after STOP ALL", 15, lambda: (host.take(), host.level == 0.0)[1])
        wait_for("pads 3 and 7 shown stopped, no page marked as sounding", 15,
                 lambda: pad_state(driver, 3) == "loaded" and pad_state(driver, 7) == "loaded"
                 and "sounding" not in tab(2).get_attribute("class"))
        errors = console_errors(driver)
        if errors:
            fail(f"the page logged errors: {errors}")

        # The player goes: the page says so, and nothing listens.
        host.say("quit")
        host.process.wait(timeout=30)
        wait_for("the page saying the player is gone", 30,
                 lambda: "Player gone" in driver.find_element(By.ID, "status").text)
        if listens(port):
            fail("something still listens on the page's port after the player went")
    finally:
        driver.quit()
    print(f"{fmt}: the remote page works in Chromium")


def check_app(app, renders, scratch, settings, processes):
    # The same name at every run: JACK takes back the registry's place of a killed server only
    # for a server of the same name.
    server = "qn-test-remote-app"
    env = dict(os.environ, JACK_DEFAULT_SERVER=server, HOME=scratch)
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(jackd)
    wait_for("the JACK server", 30,
             lambda: subprocess.run(["jack_lsp"], env=env, capture_output=True, check=False).returncode == 0)
    subprocess.run([settings, scratch], env=env, check=True)
    display = start_xvfb(processes)
    env["DISPLAY"] = display
    log = open(os.path.join(scratch, "app.log"), "w")
    processes.append(subprocess.Popen([app], env=env, stdout=log, stderr=log))

    def window():
        return app_test.app_window(env)

    def settled():
        return app_test.settled_window(env)

    def click_remote():
        # REMOTE lies at (24, 262, 70, 26) in the pads' editor, at the window's foot; where
        # the window stands now.
        geometry = wait_for("the app's window", 20, window)
        x = geometry["X"] + 24 + 35
        y = geometry["Y"] + geometry["HEIGHT"] - 742 + 262 + 13
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True)

    wait_for("the app's window where it stays", 20, settled)
    click_remote()

    def remote_still_off():
        # A click the window was not yet ready for is lost: the app writes its show to its
        # settings within two seconds of a change, so REMOTE still off there means try again.
        if 'remote="1"' not in saved_state(os.path.join(scratch, ".config", "QN Vorrel.settings")):
            click_remote()

    url = link_on_screen(display, scratch, renders, remote_still_off)
    port = int(url.split(":")[2].split("/")[0])
    print(f"app: the link read off the screen, port {port}")
    if status_of(f"http://127.0.0.1:{port}/") != 403:
        fail("the app's page opened without the token")

    driver = browser()
    try:
        driver.get(url)
        wait_for("pad 1 loaded on the page", 30, lambda: len(driver.find_elements(By.CSS_SELECTOR, ".pad")) == 16
                 and pad_state(driver, 1) == "loaded")
        tap(driver, driver.find_element(By.CSS_SELECTOR, '.pad[data-pad="1"]'))
        wait_for("pad 1 shown playing after the tap", 15, lambda: pad_state(driver, 1) == "playing")
        errors = console_errors(driver)
        if errors:
            fail(f"the page logged errors: {errors}")
    finally:
        driver.quit()
    print("app: the remote page works in Chromium")


def main():
    if len(sys.argv) < 4:
        fail(__doc__)
    target, program, renders = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(renders, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="qn-remote-")
    processes = []
    try:
        if target == "app":
            check_app(program, renders, scratch, sys.argv[4], processes)
        else:
            check_plugin(target, program, renders, scratch, processes)
    finally:
        app_test.stop_all(processes)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
