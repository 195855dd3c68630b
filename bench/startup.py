#!/usr/bin/env python3
"""Cold start to the first frame, and the resident memory of the idle app.

Starts the app (build/bin/quolva, or the path given) several times with a fresh,
empty preference store, times the launch until the app reports its first frame
(the start screen), reads VmRSS at that moment and again once the app has been
idle for a while, then ends it. Prints the median and the spread.

The baseline runs interleaved with the app, in the same conditions: the smallest
Qt Quick app (one Window, one Text, Basic style; build/bin/bench_minimal_quick_app).
The last lines give the app's medians as ratios to the baseline's.

    python3 bench/startup.py [--app build/bin/quolva] [--runs 10] [--idle 3] [--maps]

--app can be given several times (two builds, say): every run then starts each app
in turn before the baseline, and each app gets its own lines and ratios.

With --maps it also prints where the resident memory of the last runs lies, by
mapping (file name, [heap], anonymous), the app's against the baseline's, at the
first frame and after the idle time.

Runs offscreen by default (QT_QPA_PLATFORM=offscreen, software rendering); with
--platform xcb it uses $DISPLAY, or starts an Xvfb of its own when none is set.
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


def rss_by_mapping(pid):
    """Resident KiB per mapping name: a file's base name, [heap], [anon] and so on."""
    sizes = {}
    name = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if not fields[0].endswith(":"):
                path = fields[5] if len(fields) > 5 else "[anon]"
                name = os.path.basename(path) if path.startswith("/") else path
            elif fields[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(fields[1])
    return sizes


def print_mapping_differences(label, app_sizes, base_sizes, limit=25):
    names = set(app_sizes) | set(base_sizes)
    rows = sorted(names, key=lambda n: app_sizes.get(n, 0) - base_sizes.get(n, 0), reverse=True)
    total = (sum(app_sizes.values()) - sum(base_sizes.values())) / 1024
    print(f"{label}: app minus baseline {total:+.1f} MiB, by mapping (MiB, app / baseline):")
    for name in rows[:limit]:
        app, base = app_sizes.get(name, 0) / 1024, base_sizes.get(name, 0) / 1024
        if abs(app - base) >= 0.1:
            print(f"  {app - base:+6.1f}  {app:6.1f} / {base:6.1f}  {name}")


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display:
        number = display.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    return xvfb


def one_run(app, platform, idle_s, maps=None):
    with tempfile.TemporaryDirectory(prefix="quolva-bench-") as home:
        return run_in_home(app, platform, idle_s, maps, home)


def run_in_home(app, platform, idle_s, maps, home):
    env = dict(os.environ)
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
        if maps is not None:
            maps["first"] = rss_by_mapping(proc.pid)
        time.sleep(idle_s)
        rss_idle = rss_kib(proc.pid)
        if maps is not None:
            maps["idle"] = rss_by_mapping(proc.pid)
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
    parser.add_argument("--app", action="append", help="the app (several: interleaved)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--idle", type=float, default=3.0, help="seconds of idling before the second reading")
    parser.add_argument("--baseline", default=os.path.join(here, "..", "build", "bin", "bench_minimal_quick_app"))
    parser.add_argument("--platform", default="offscreen")
    parser.add_argument("--maps", action="store_true", help="print the resident memory by mapping")
    args = parser.parse_args()

    apps = args.app or [os.path.join(here, "..", "build", "bin", "quolva")]
    names = ["app"] if len(apps) == 1 else [f"app {i + 1} ({path})" for i, path in enumerate(apps)]
    programs = dict(zip(names, apps))
    programs["baseline"] = args.baseline
    xvfb = start_xvfb() if args.platform == "xcb" and not os.environ.get("DISPLAY") else None
    try:
        for path in programs.values():
            one_run(path, args.platform, 0.1)  # warm the page cache: later runs are "cold" for the program only
        results = {name: [] for name in programs}
        maps = {name: {} for name in programs}
        for _ in range(args.runs):
            for name, path in programs.items():
                results[name].append(one_run(path, args.platform, args.idle, maps[name] if args.maps else None))
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    print(f"runs: {args.runs}, platform: {args.platform}")
    medians = {}
    for name, runs in results.items():
        frames = [r[0] for r in runs]
        first = [r[1] / 1024 for r in runs]
        idle = [r[2] / 1024 for r in runs]
        medians[name] = (statistics.median(frames), statistics.median(idle))
        print(f"{name}: start to first frame: median {statistics.median(frames):.0f} ms "
              f"(min {min(frames):.0f}, max {max(frames):.0f})")
        print(f"{name}: resident memory at the first frame: median {statistics.median(first):.1f} MiB")
        print(f"{name}: resident memory after {args.idle:g} s idle: median {statistics.median(idle):.1f} MiB "
              f"(min {min(idle):.1f}, max {max(idle):.1f})")
    for name in names:
        if args.maps:
            for moment in ("first", "idle"):
                print_mapping_differences(f"{name}, last run, {moment}", maps[name][moment], maps["baseline"][moment])
        app, base = medians[name], medians["baseline"]
        label = "" if name == "app" else f"{name}: "
        print(f"{label}ratio to the baseline: first frame {app[0] / base[0]:.2f}x, idle memory {app[1] / base[1]:.2f}x")


if __name__ == "__main__":
    main()
