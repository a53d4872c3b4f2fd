#!/usr/bin/env python3
"""A headless Chromium for the tests of the web view, driven through chromedriver with the W3C
WebDriver protocol (HTTP and JSON from the standard library only).

    browser.py PROFILE-DIR WIDTHxHEIGHT

then one command a line on standard input, each answered by one line, "ok" or "error WHY":

    open URL         load the noVNC page and wait until it is connected (30 s): "ok" and the
                     page's status line; an error as soon as it gives up
    shot FILE.png    a screenshot of the page
    key NAME         press and release a key in the remote screen (Right, Left, Up, Down, F6)
    quit

Exits 77 (a skip) when chromium or chromedriver is missing. Chromium is $QUVDIAG_CHROMIUM, or
chromium or chromium-browser on PATH; chromedriver is $QUVDIAG_CHROMEDRIVER or on PATH.
Certificate errors are ignored: the page's certificate is the test's own self-signed one.
"""
import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import urllib.error
import urllib.request

KEYS = {"Right": "\ue014", "Left": "\ue012", "Up": "\ue013", "Down": "\ue015", "F6": "\ue036"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    def __init__(self, chromedriver, chromium, profile, size):
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        # A process group of its own: chromedriver and the browsers it starts go together.
        self.process = subprocess.Popen(
            [chromedriver, "--port=%d" % self.port, "--allowed-ips=127.0.0.1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True, text=True)
        self.session = None
        # chromedriver says on its standard output when it listens; what it writes later is
        # read and dropped, so that it never waits on a full pipe.
        listening = threading.Event()

        def read_output():
            for line in self.process.stdout:
                if "started successfully" in line:
                    listening.set()

        threading.Thread(target=read_output, daemon=True).start()
        if not listening.wait(30) or self.process.poll() is not None:
            raise RuntimeError("chromedriver did not come up")
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--window-size=" + size.replace("x", ","),
                "--ignore-certificate-errors", "--hide-scrollbars"]
        # The sandbox needs an unprivileged user; only root runs without it.
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": chromium, "args": args}}}}
        self.session = self.call("POST", "/session", caps, timeout=60)["sessionId"]
        self.prefix = "/session/" + self.session

    def call(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as e:
            value = json.load(e).get("value", {})
            raise RuntimeError("%s %s: %s" % (method, path, value.get("message", e.code))) from None

    def script(self, code, *args):
        return self.call("POST", self.prefix + "/execute/sync", {"script": code, "args": list(args)})

    def open(self, url):
        # Through a blank page: an address that differs only in its fragment would not load anew.
        self.call("POST", self.prefix + "/url", {"url": "about:blank"})
        self.call("POST", self.prefix + "/url", {"url": url}, timeout=60)
        # The page marks its state on the root element: connecting, then connected, or
        # neither once it gave up (a refused password, no server). The script answers at the
        # first change of the element's classes that settles it (or at once).
        watch = ("var done = arguments[arguments.length - 1], root = document.documentElement, tried = false;"
                 "function settled() {"
                 "  var c = root.classList;"
                 "  if (c.contains('noVNC_connected')) { done('connected'); return true; }"
                 "  if (c.contains('noVNC_connecting')) tried = true;"
                 "  else if (tried) { done('gave up'); return true; }"
                 "  return false;"
                 "}"
                 "if (!settled()) new MutationObserver(function (m, o) { if (settled()) o.disconnect(); })"
                 "  .observe(root, {attributes: true, attributeFilter: ['class']});")
        self.call("POST", self.prefix + "/timeouts", {"script": 30000})
        try:
            now = self.call("POST", self.prefix + "/execute/async", {"script": watch, "args": []}, timeout=40)
        except RuntimeError:
            now = "no status within 30 s"
        if now == "connected":
            return self.status()
        raise RuntimeError("noVNC did not connect: " + (self.status() or now))

    def status(self):
        """The page's status line, e.g. "Connected (encrypted) to: ..."."""
        return self.script("var s = document.getElementById('noVNC_status'); return s ? s.textContent : ''").strip()

    def shot(self, path):
        png = base64.b64decode(self.call("GET", self.prefix + "/screenshot"))
        with open(path, "wb") as f:
            f.write(png)

    def key(self, name):
        # noVNC takes keys on its canvas, which it focuses when it connects; focus it again in
        # case the page moved the focus since.
        self.script("document.querySelector('#noVNC_container canvas').focus()")
        value = KEYS[name]
        self.call("POST", self.prefix + "/actions", {"actions": [{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}]})
        self.call("DELETE", self.prefix + "/actions")

    def close(self):
        try:
            if self.session:
                self.call("DELETE", self.prefix, timeout=20)
        except (OSError, RuntimeError, ValueError):
            pass
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=20)
        except (OSError, subprocess.TimeoutExpired):
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


def find(setting, names):
    if os.environ.get(setting):
        return os.environ[setting]
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return None


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    chromium = find("QUVDIAG_CHROMIUM", ["chromium", "chromium-browser"])
    chromedriver = find("QUVDIAG_CHROMEDRIVER", ["chromedriver"])
    if not chromium or not chromedriver:
        print("skip chromium or chromedriver is not installed", flush=True)
        return 77
    try:
        driver = Driver(chromedriver, chromium, sys.argv[1], sys.argv[2])
    except (OSError, RuntimeError, ValueError, KeyError) as e:
        print("error", e, flush=True)
        return 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    print("ok", flush=True)
    try:
        for line in sys.stdin:
            command, _, argument = line.strip().partition(" ")
            try:
                if command == "quit":
                    print("ok", flush=True)
                    break
                said = {"open": driver.open, "shot": driver.shot, "key": driver.key}[command](argument)
                print("ok" if not said else "ok " + said, flush=True)
            except (OSError, RuntimeError, ValueError, KeyError) as e:
                print("error", command, e, flush=True)
    finally:
        driver.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
