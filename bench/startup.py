#!/usr/bin/env python3
"""Cold start to the first frame, and the resident memory of the idle app.

Starts the app (build/bin/quolva, or the path given) several times with a fresh,
empty preference store, times the launch until the app reports its first frame
(the start screen), reads VmRSS at that moment and again once the app has been
idle for a while, then ends it. Prints the median and the spread.

    python3 bench/startup.py [--app build/bin/quolva] [--runs 10] [--idle 3]

Runs offscreen by default (QT_QPA_PLATFORM=offscreen, software rendering); set
--platform xcb with a display (for example under xvfb-run) for a real window.
"""
import argparse
import os
import select
import signal
import statistics
import subprocess
import tempfile
import time


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def one_run(app, platform, idle_s):
    env = dict(os.environ)
    home = tempfile.mkdtemp(prefix="quolva-bench-")
    env.update(XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home,
               QT_QPA_PLATFORM=platform, QUOLVA_REPORT_FIRST_FRAME="1")
    if platform == "offscreen":
        env.setdefault("QT_QUICK_BACKEND", "software")
    start = time.monotonic()
    proc = subprocess.Popen([app], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    try:
        deadline = start + 30
        buffer = b""
        while b"quolva: first frame" not in buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or proc.poll() is not None:
                raise RuntimeError("the app showed no first frame")
            ready, _, _ = select.select([proc.stdout], [], [], remaining)
            if ready:
                chunk = os.read(proc.stdout.fileno(), 4096)
                if not chunk:
                    raise RuntimeError("the app closed its output")
                buffer += chunk
        first_frame_ms = (time.monotonic() - start) * 1000
        rss_first = rss_kib(proc.pid)
        time.sleep(idle_s)
        rss_idle = rss_kib(proc.pid)
        return first_frame_ms, rss_first, rss_idle
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", default=os.path.join(here, "..", "build", "bin", "quolva"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--idle", type=float, default=3.0, help="seconds of idling before the second reading")
    parser.add_argument("--platform", default="offscreen")
    args = parser.parse_args()

    one_run(args.app, args.platform, 0.1)  # warm the page cache: later runs are "cold" for the app only
    results = [one_run(args.app, args.platform, args.idle) for _ in range(args.runs)]
    frames = [r[0] for r in results]
    first = [r[1] / 1024 for r in results]
    idle = [r[2] / 1024 for r in results]
    print(f"runs: {args.runs}, platform: {args.platform}")
    print(f"start to first frame: median {statistics.median(frames):.0f} ms "
          f"(min {min(frames):.0f}, max {max(frames):.0f})")
    print(f"resident memory at the first frame: median {statistics.median(first):.1f} MiB")
    print(f"resident memory after {args.idle:g} s idle: median {statistics.median(idle):.1f} MiB "
          f"(min {min(idle):.1f}, max {max(idle):.1f})")


if __name__ == "__main__":
    main()
