#!/usr/bin/env python3
"""Uses the plant view as the maintenance office would and times what it shows.

Starts a mosquitto broker of its own on 127.0.0.1 and a free port, two cells (copies of the
example cell in simulation) whose operator programs publish (`quvdiag-host --sim --publish`), and
one watching host (`quvdiag-host --watch`), all under an Xvfb display of its own. The plant
window's title names its worst cells with their state ("QuvDiag – Plant – cellA: OFFLINE ·
cellB: Ready"); the script reads it through xwininfo every 10 ms.

- cell B's simulation file is switched between the example's image (not ready) and an image with
  every node ready, N times: how long until the watching host's title shows B's new state;
- cell A's operator program is killed with SIGKILL: how long until the title says it is OFFLINE
  (the broker's last will; a closed connection is noticed at once, a lost network within 1.5 x
  the keep-alive of 30 s).

    scripts/plant-check.py [--build build] [--changes N] [--lang en|de]
"""
import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORDS = {"en": {"ready": "Ready", "notready": "Not ready", "offline": "OFFLINE"},
         "de": {"ready": "Bereit", "notready": "Nicht bereit", "offline": "OFFLINE"}}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def plant_title(display):
    out = subprocess.run(["xwininfo", "-root", "-tree"], env={**os.environ, "DISPLAY": display},
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "QuvDiag" in line and ("Plant" in line or "Anlage" in line):
            if '"' in line:
                return line.split('"', 2)[1]
    return None


def wait_for(display, predicate, timeout):
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        t = plant_title(display)
        if t is not None and predicate(t):
            return time.monotonic() - start, t
        time.sleep(0.01)
    return None, plant_title(display)


def make_cell(work, name, port, lang):
    cell = os.path.join(work, name)
    shutil.copytree(os.path.join(ROOT, "examples", "cell"), cell)
    conf = os.path.join(cell, "quvdiag.conf")
    with open(conf) as f:
        text = f.read().replace("../../data/lang", os.path.join(ROOT, "data", "lang"))
    text = text.replace("Language=en", "Language=" + lang)
    with open(conf, "w") as f:
        f.write(text + "\n[MQTT]\nHost=127.0.0.1\nPort=%d\nCell=%s\n" % (port, name))
    return conf, os.path.join(cell, "c", "DOV", "util", "data.dat")


def ready_image(image):
    """The example image with every node's input bytes as a ready node has them."""
    out = []
    for line in image.decode("latin-1").splitlines():
        parts = line.split(",")
        if len(parts) == 6 and line[:1].isdigit() and parts[1:5] != ["0", "0", "0", "0"]:
            parts[1:5] = ["255", "1", "247", "255"]
        out.append(",".join(parts))
    return ("\n".join(out) + "\n").encode("latin-1")


def cell_state(title, cell):
    for part in title.rsplit(" – ", 1)[-1].split(" · "):
        if part.startswith(cell + ": "):
            return part[len(cell) + 2:]
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--changes", type=int, default=20)
    ap.add_argument("--lang", default="en", choices=sorted(WORDS))
    args = ap.parse_args()
    words = WORDS[args.lang]
    host = os.path.join(args.build, "apps", "host", "quvdiag-host")
    if not shutil.which("mosquitto") and not os.path.exists("/usr/sbin/mosquitto"):
        print("mosquitto is not installed", file=sys.stderr)
        return 2

    work = tempfile.mkdtemp(prefix="quvdiag-plant-")
    port = free_port()
    broker_conf = os.path.join(work, "mosquitto.conf")
    with open(broker_conf, "w") as f:
        f.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n" % port)
    mosquitto = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
    procs = []
    display = ":%d" % (150 + os.getpid() % 100)
    env = {**os.environ, "DISPLAY": display, "XDG_CONFIG_HOME": work}
    env.pop("QT_QPA_PLATFORM", None)
    rc = 0
    try:
        procs.append(subprocess.Popen([mosquitto, "-c", broker_conf], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
        procs.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        conf_a, _ = make_cell(work, "cellA", port, args.lang)
        conf_b, sim_b = make_cell(work, "cellB", port, args.lang)
        with open(sim_b, "rb") as f:
            not_ready = f.read()
        ready = ready_image(not_ready)
        a = subprocess.Popen([host, "--config", conf_a, "--sim", "--publish"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(a)
        procs.append(subprocess.Popen([host, "--config", conf_b, "--sim", "--publish"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        procs.append(subprocess.Popen([host, "--config", conf_a, "--watch", "--lang", args.lang], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        took, t = wait_for(display, lambda t: cell_state(t, "cellA") == words["notready"] and
                           cell_state(t, "cellB") == words["notready"], 20)
        if took is None:
            print("the plant view never showed both cells: %r" % t)
            return 1
        print("both cells shown after %.2f s: %s" % (took, t))

        delays = []
        for i in range(args.changes):
            image, want = (ready, words["ready"]) if i % 2 == 0 else (not_ready, words["notready"])
            tmp = sim_b + ".new"
            with open(tmp, "wb") as f:
                f.write(image)
            os.replace(tmp, sim_b)
            took, t = wait_for(display, lambda t: cell_state(t, "cellB") == want, 5)
            if took is None:
                print("change %d: cellB never showed %r: %r" % (i + 1, want, t))
                rc = 1
                continue
            delays.append(took)
        if delays:
            print("cellB's change reached the watching host's title: median %.3f s, max %.3f s over %d changes"
                  % (statistics.median(delays), max(delays), len(delays)))
            if max(delays) > 0.5:
                rc = 1

        a.send_signal(signal.SIGKILL)
        start = time.monotonic()
        a.wait()
        took, t = wait_for(display, lambda t: cell_state(t, "cellA") == words["offline"], 60)
        if took is None:
            print("cellA never showed offline: %r" % t)
            rc = 1
        else:
            print("cellA killed (SIGKILL): offline in the plant view after %.3f s: %s" % (time.monotonic() - start, t))
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(work, ignore_errors=True)
    return rc


if __name__ == "__main__":
    sys.exit(main())
