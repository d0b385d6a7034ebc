#!/usr/bin/python3
"""The remote page in a real browser, told by a stand-in for the player's server what a player
is hard to make say on cue: a state that does not parse (a file name the framework wrote as no
browser reads it), a refusal for too many pages, a link whose token was replaced. Debian's
Chromium, headless, at a phone's size, driven by chromedriver. The page must never look live
on a state it could not read, and must say why it was refused rather than that the player is
gone.

Usage: check_remote_page_reasons.py <index.html>
"""
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from selenium.webdriver.common.by import By

from phone_browser import browser, fail, wait_for

TOKEN = "0123456789abcdef0123456789abcdef"


def state(pad_state, name):
    return ('{"name":"Stand-in","trigger":false,"pads":[{"state":"%s","name":"%s","progress":0,'
            '"remaining":1,"length":2}]}' % (pad_state, name))


LOADED = state("loaded", "Bell")
# A name of several words, as a show's files are named.
WORDS = state("loaded", "Applause and a standing ovation")
# A file's name whose words are joined by underscores, dots and dashes.
JOINED = state("loaded", "Stadium_cheer_loud-long.final")
PLAYING = state("playing", "Bell")
# What the framework's own writer made of U+0007 in a file name.
UNREADABLE = state("loaded", r"Bell\a")


class StandIn:
    """What the player's server answers, as the test sets it: `events` is "state" for a stream
    of `state`, or the status a request for the stream gets."""

    def __init__(self, page):
        self.page = page
        self.events = "state"
        self.state = LOADED
        self.gone = False


def handler_for(stand_in):
    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, status, kind=None, body=b""):
            self.send_response(status)
            self.send_header("Cache-Control", "no-store")
            if kind:
                self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            if self.path == f"/{TOKEN}/":
                return self.answer(200, "text/html; charset=utf-8", stand_in.page)
            if self.path != f"/{TOKEN}/events":
                return self.answer(404)
            if stand_in.events != "state":
                return self.answer(stand_in.events)
            self.send_response(200)
            self.send_header("Content-Type", "text/event-stream")
            self.send_header("Cache-Control", "no-store")
            self.send_header("Connection", "close")
            self.end_headers()
            sent = None
            quiet_since = time.monotonic()
            try:
                self.wfile.write(b"retry: 1000\n\n")
                # As the player's server: a new state when it changes, an "alive" event when
                # nothing did for a while; the stream ends when the stand-in stops streaming.
                while stand_in.events == "state" and not stand_in.gone:
                    if stand_in.state != sent:
                        sent = stand_in.state
                        self.wfile.write(f"data: {sent}\n\n".encode())
                        quiet_since = time.monotonic()
                    elif time.monotonic() - quiet_since >= 1:
                        self.wfile.write(b"event: alive\ndata: 1\n\n")
                        quiet_since = time.monotonic()
                    self.wfile.flush()
                    time.sleep(0.05)
            except (BrokenPipeError, ConnectionResetError):
                pass

    return Handler


def main():
    if len(sys.argv) != 2:
        fail(__doc__)
    with open(sys.argv[1], "rb") as page:
        stand_in = StandIn(page.read())
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler_for(stand_in))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/{TOKEN}/"

    driver = browser()
    try:
        def status():
            shown = driver.find_element(By.ID, "status")
            return shown.text if shown.is_displayed() else ""

        def live():
            return "offline" not in driver.find_element(By.TAG_NAME, "body").get_attribute("class").split()

        def pad_state():
            return driver.find_element(By.CSS_SELECTOR, '.pad[data-pad="1"]').get_attribute("data-state")

        driver.get(url)
        wait_for("the page live with pad 1 loaded", 20, lambda: live() and status() == "" and pad_state() == "loaded")

        # A state the page cannot read: what it shows is out of date, and it says so.
        stand_in.state = UNREADABLE
        wait_for("the page saying it is not up to date", 20, lambda: not live() and "not up to date" in status())

        # A name wraps between its words, never inside one that fits on a line; a file name's
        # words may be joined by _ - or . and wrap after those.
        for words, last in ((WORDS, "ovation"), (JOINED, "final")):
            stand_in.state = words
            wait_for("the page showing the name ending in " + last, 20,
                     lambda: live() and last in driver.find_element(By.CSS_SELECTOR, '.pad[data-pad="1"] .name').text)
            split = driver.execute_script("""
                const name = document.querySelector('.pad[data-pad="1"] .name');
                const text = name.firstChild;
                const split = [];
                for (const m of text.data.matchAll(/[^\\s_.\\-\\u200b]+/g)) {
                  const range = document.createRange();
                  range.setStart(text, m.index);
                  range.setEnd(text, m.index + m[0].length);
                  const tops = new Set([...range.getClientRects()].map(r => Math.round(r.top)));
                  if (tops.size > 1) split.push(m[0]);
                }
                return split;""")
            if split:
                fail("words wrapped inside themselves on the phone: %s" % ", ".join(split))

        stand_in.state = PLAYING
        wait_for("the page live again with pad 1 playing", 20,
                 lambda: live() and status() == "" and pad_state() == "playing")

        # The pages are full: the stream ends, and every new one is refused with 503.
        stand_in.events = 503
        wait_for("the page saying too many pages are open", 20, lambda: not live() and "Too many pages" in status())

        # A new token: the link is refused with 403.
        stand_in.events = 403
        wait_for("the page saying its link was replaced", 20,
                 lambda: not live() and "This link was replaced: scan the new code" in status())

        # Room again: the page follows by itself.
        stand_in.events = "state"
        wait_for("the page live again once there is room", 20, lambda: live() and status() == "")

        # The player goes: no refusal to tell of, the player is gone.
        stand_in.gone = True
        server.shutdown()
        server.server_close()
        wait_for("the page saying the player is gone", 20, lambda: not live() and "Player gone" in status())
    finally:
        driver.quit()
    print("the remote page says why it is not live")


if __name__ == "__main__":
    main()
