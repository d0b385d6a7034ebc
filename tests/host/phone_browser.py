"""What the browser tests of the remote page share: Debian's Chromium, headless, at a phone's
size and with touch, driven by chromedriver; and waiting for a condition, or failing."""
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def fail(message):
    print("FAILED:", message)
    sys.exit(1)


def wait_for(what, seconds, check, every=0.01):
    """Polls `check` every `every` s until it returns something true; its value, or a failure."""
    give_up = time.monotonic() + seconds
    while time.monotonic() < give_up:
        value = check()
        if value:
            return value
        time.sleep(every)
    fail(f"{what} within {seconds} s")


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=390,844", "--no-first-run"):
        options.add_argument(argument)
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3.0, "touch": True},
        "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                     "Chrome/156.0 Mobile Safari/537.36"})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
