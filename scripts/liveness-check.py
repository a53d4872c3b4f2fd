#!/usr/bin/env python3
"""Uses the operator program as an operator would and times its "not live" state.

Starts quvdiag-host on a copy of the example cell in simulation under its own Xvfb display, then
spoils the simulation file in each way a cell meets (deleted, garbage, a folder in its place, an
error protocol) and puts the good file back, and reads the window title (which carries "NOT LIVE"
while the banner shows) through xwininfo every 10 ms. Prints, per fault, how long the title took
to say "NOT LIVE", the reason it named, and how long it took to clear after the good file came
back.

    scripts/liveness-check.py [--build build] [--lang en|de] [--quiet-seconds N]

Then, in driver mode over the misbehaving test driver (tests/platform/faulty_driver.cpp), once
with each channel kind: the driver hangs, answers garbage and (isolated only) crashes, and is
healthy again. Garbage comes last: an image whose header is no image is a fatal read (101),
which halts polling until the display is started again, and the strip says so.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def title(display):
    out = subprocess.run(["xwininfo", "-root", "-tree"], env={**os.environ, "DISPLAY": display},
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "QuvDiag" in line and '"' in line:
            return line.split('"', 2)[1]
    return None


def wait_for(display, predicate, timeout):
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        t = title(display)
        if t is not None and predicate(t):
            return time.monotonic() - start, t
        time.sleep(0.01)
    return None, title(display)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--lang", default="en")
    ap.add_argument("--quiet-seconds", type=float, default=10.0,
                    help="how long an unchanged cell is watched for a false alarm")
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="quvdiag-liveness-")
    cell = os.path.join(work, "cell")
    shutil.copytree(os.path.join(ROOT, "examples", "cell"), cell)
    conf = os.path.join(cell, "quvdiag.conf")
    with open(conf) as f:
        text = f.read()
    with open(conf, "w") as f:
        f.write(text.replace("../../data/lang", os.path.join(ROOT, "data", "lang")))
    sim = os.path.join(cell, "c", "DOV", "util", "data.dat")
    with open(sim, "rb") as f:
        good = f.read()

    display = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    rc = 0
    rc = run_sim(args, display, conf, sim, good, work) or rc
    faulty = os.path.join(args.build, "tests", "platform", "libquvfunc-faulty.so")
    if os.path.exists(faulty):
        for kind, faults in (("worker", ["hang", "garbage"]), ("isolated", ["hang", "crash", "exit", "garbage"])):
            rc = run_driver(args, display, conf, faulty, kind, faults, work) or rc
    xvfb.terminate()
    xvfb.wait()
    shutil.rmtree(work, ignore_errors=True)
    return rc


def start_host(args, display, conf, work, extra, env=None):
    return subprocess.Popen([os.path.join(args.build, "apps", "host", "quvdiag-host"), "--config", conf,
                             "--lang", args.lang] + extra,
                            env={**os.environ, "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "XDG_CONFIG_HOME": work,
                                 **(env or {})},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_host(host):
    host.send_signal(signal.SIGTERM)
    try:
        host.wait(10)
    except subprocess.TimeoutExpired:
        host.kill()


def run_driver(args, display, conf, faulty, kind, faults, work):
    """The host in driver mode over the misbehaving driver, each fault timed like the file's."""
    driver_conf = os.path.join(work, "driver-%s.conf" % kind)
    with open(conf) as f:
        text = f.read()
    text = text.replace("[Platform]", "[Platform]\nDriver=%s\nDriverChannel=%s" % (faulty, kind), 1)
    with open(driver_conf, "w") as f:
        f.write(text)
    fault_file = os.path.join(work, "fault-%s" % kind)
    with open(fault_file, "w") as f:
        f.write("healthy\n")
    host = start_host(args, display, driver_conf, work, [], {"QUVFUNC_FAULT": fault_file})
    rc = 0
    try:
        t, _ = wait_for(display, lambda s: "NOT LIVE" not in s, 15)
        if t is None:
            print("driver (%s): the host did not come up live" % kind)
            return 1
        print("driver, %s channel" % kind)
        for fault in faults:
            with open(fault_file, "w") as f:
                f.write(fault + "\n")
            on, seen = wait_for(display, lambda s: "NOT LIVE" in s, 5)
            with open(fault_file, "w") as f:
                f.write("healthy\n")
            # A crashed helper is started again after its back-off.
            off, _ = wait_for(display, lambda s: "NOT LIVE" not in s, 15)
            print("  %-16s %9s  %-70s %9s" % (fault, "%.2f s" % on if on is not None else "never", (seen or "")[:70],
                                              "%.2f s" % off if off is not None else "never"))
            # Halted polling stays halted until a restart: that is the rule for a fatal read.
            if on is None or on > 1.2 or (off is None and fault != "garbage"):
                rc = 1
        if host.poll() is not None:
            print("  the host ended (status %s)" % host.returncode)
            rc = 1
    finally:
        stop_host(host)
    return rc


def run_sim(args, display, conf, sim, good, work):
    host = start_host(args, display, conf, work, ["--sim"])
    rc = 0
    try:
        t, _ = wait_for(display, lambda s: "NOT LIVE" not in s, 15)
        if t is None:
            print("the host did not come up live")
            return 1

        def replace(data):
            tmp = sim + ".new"
            with open(tmp, "wb") as f:
                f.write(data)
            os.replace(tmp, sim)

        def spoil_folder():
            os.remove(sim)
            os.mkdir(sim)

        def restore():
            if os.path.isdir(sim):
                os.rmdir(sim)
            replace(good)

        protocol = good.decode("latin-1").rstrip().rsplit("\n", 1)
        with_protocol = (protocol[0] + "\n5,0,0,0,0,0\n").encode("latin-1")
        faults = [
            ("deleted", lambda: os.remove(sim)),
            ("garbage", lambda: replace(b"\x00\x01 this is no image \xff")),
            ("a folder", spoil_folder),
            ("error protocol 5", lambda: replace(with_protocol)),
        ]
        print("%-18s %10s  %-70s %10s" % ("fault", "not live", "title", "live again"))
        for name, spoil in faults:
            spoil()
            on, seen = wait_for(display, lambda s: "NOT LIVE" in s, 5)
            restore()
            off, _ = wait_for(display, lambda s: "NOT LIVE" not in s, 5)
            print("%-18s %9s  %-70s %9s" % (name, "%.2f s" % on if on is not None else "never",
                                            (seen or "")[:70], "%.2f s" % off if off is not None else "never"))
            if on is None or on > 1.2 or off is None:
                rc = 1
        # A quiet cell: no false alarm.
        end = time.monotonic() + args.quiet_seconds
        alarms = 0
        while time.monotonic() < end:
            alarms += "NOT LIVE" in (title(display) or "")
            time.sleep(0.05)
        print("quiet cell for %.0f s: %d samples not live" % (args.quiet_seconds, alarms))
        rc = rc or (alarms > 0)
    finally:
        stop_host(host)
    return rc


if __name__ == "__main__":
    sys.exit(main())
