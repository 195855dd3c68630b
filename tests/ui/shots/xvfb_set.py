#!/usr/bin/env python3
"""The screenshot set in real X windows: every shot scene (tests/<area>/shots/*.qml)
drawn by quolva-shots in a window of an Xvfb display, with the renderer that the app
gets there (Qt's default, OpenGL through Mesa), at several window sizes, in the
light and dark themes and in Vietnamese, English and Chinese, plus a set at each
scale factor that --scales names (QT_SCALE_FACTOR; 2 by default).

    python3 tests/ui/shots/xvfb_set.py                     # everything, into build/xvfb-shots/
    python3 tests/ui/shots/xvfb_set.py --only dashboard,account-login --sheets
    python3 tests/ui/shots/xvfb_set.py --scales 1.25,1.5,2 --sizes ""

The scenes are shared out over several Xvfb displays, one quolva-shots process at a
time on each. Pictures are named <area>-<scene>-<W>x<H>[@<scale>x]-<theme>-<locale>.png;
with --sheets, sheets/<area>-<scene>-<W>x<H>[@<scale>x].png puts the six themes and
languages of one size side by side, and with --compare DIR, changes/<picture> puts
each picture that differs from the one of an earlier set beside it (ImageMagick).
"""

import argparse
import concurrent.futures
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[3]


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(SOURCE / "build"), help="the build folder (default: build/)")
    parser.add_argument("--out", help="output folder (default: <build>/xvfb-shots)")
    parser.add_argument("--only", default="", help="scenes whose <area>-<scene> holds one of these texts")
    parser.add_argument("--sizes", default="800x600,1280x800,1920x1080",
                        help="window sizes of the main set; empty for none")
    parser.add_argument("--scales", default="2", help="scale factors of the scaled sets; empty for none")
    parser.add_argument("--scale-sizes", default="800x600",
                        help="window sizes (in device-independent pixels) of the scaled sets")
    parser.add_argument("--themes", default="light,dark")
    parser.add_argument("--locales", default="vi,en,zh")
    parser.add_argument("--displays", type=int, default=10, help="Xvfb displays, run in parallel (default 10)")
    parser.add_argument("--sheets", action="store_true", help="also write one sheet per scene and size")
    parser.add_argument("--keep", action="store_true", help="keep the pictures already in the output folder")
    parser.add_argument("--compare", metavar="DIR",
                        help="an earlier set: list the pictures that differ from it and write "
                             "changes/<picture> with the earlier one beside the new one")
    return parser.parse_args()


def list_scenes(tool, only):
    command = [str(tool), "--list"] + (["--only", only] if only else [])
    result = subprocess.run(command, capture_output=True, text=True,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if result.returncode != 0:
        sys.exit("xvfb_set: no scenes found" + (f" for --only {only}" if only else ""))
    return result.stdout.split()


class Display:
    """One Xvfb server, large enough for the biggest window at scale factor 2."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "3840x2400x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def job_environment(display, scale):
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QSG_INFO="1",
               # Mesa's software rasteriser: a few threads per process, as others share the machine.
               LP_NUM_THREADS="2")
    for name in ("QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                 "QT_AUTO_SCREEN_SCALE_FACTOR", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    if scale != "1":
        env["QT_SCALE_FACTOR"] = scale
    return env


def run_jobs(args, tool, out, jobs):
    """Runs the jobs (scale, sizes, scenes) over the displays; returns the failed ones."""
    logs = out / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    pending = queue.Queue()
    for number, job in enumerate(jobs):
        pending.put((number, job))
    failed = []
    lock = threading.Lock()

    def worker(display):
        while True:
            try:
                number, (scale, sizes, scenes) = pending.get_nowait()
            except queue.Empty:
                return
            log = logs / f"job-{number:03d}.log"
            command = [str(tool), "--window", "--exact", "--only", ",".join(scenes), "--sizes", sizes,
                       "--themes", args.themes, "--locales", args.locales, "--out", str(out)]
            with open(log, "w") as stream:
                stream.write(f"# scale {scale}: {' '.join(command)}\n")
                stream.flush()
                try:
                    code = subprocess.run(command, env=job_environment(display.name, scale), stdout=stream,
                                          stderr=subprocess.STDOUT, timeout=1800).returncode
                except subprocess.TimeoutExpired:
                    code = "timeout"
            if code != 0:
                with lock:
                    failed.append((log, code))

    displays = []
    try:
        for _ in range(max(1, args.displays)):
            displays.append(Display())
        threads = [threading.Thread(target=worker, args=(display,)) for display in displays]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        for display in displays:
            display.stop()
    return failed


def make_jobs(scenes, args):
    sets = ([("1", args.sizes)] if args.sizes else []) + \
        [(scale, args.scale_sizes) for scale in args.scales.split(",") if scale and args.scale_sizes]
    # Small pieces, so that the displays finish close together.
    chunk = max(1, len(scenes) // (args.displays * 3))
    return [(scale, sizes, scenes[i:i + chunk]) for scale, sizes in sets for i in range(0, len(scenes), chunk)]


def write_sheets(out, scenes, args):
    if not shutil.which("montage"):
        print("xvfb_set: no montage (ImageMagick); no sheets", file=sys.stderr)
        return
    sheets = out / "sheets"
    sheets.mkdir(exist_ok=True)
    tags = [f"{size}" for size in args.sizes.split(",") if size]
    tags += [f"{size}@{scale}x" for scale in args.scales.split(",") if scale
             for size in args.scale_sizes.split(",") if size]
    commands = []
    for scene in scenes:
        for tag in tags:
            tiles = [out / f"{scene}-{tag}-{theme}-{locale}.png" for theme in args.themes.split(",")
                     for locale in args.locales.split(",")]
            tiles = [str(tile) for tile in tiles if tile.exists()]
            if tiles:
                commands.append(["montage", *tiles, "-tile", f"{len(args.locales.split(','))}x", "-geometry",
                                 "+4+4", "-background", "#808080", str(sheets / f"{scene}-{tag}.png")])
    with concurrent.futures.ThreadPoolExecutor(max(1, args.displays)) as pool:
        list(pool.map(lambda command: subprocess.run(command, check=False), commands))


def changed_pixels(old, new):
    """How many pixels differ by more than a trace (None when the sizes differ)."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "3%", str(old), str(new), "null:"],
                            capture_output=True, text=True)
    try:
        return int(float(result.stderr.split()[0]))
    except (IndexError, ValueError):
        return None


def compare_sets(out, earlier, workers):
    """Prints the pictures that differ from the earlier set's, with a side-by-side picture of each."""
    if not shutil.which("compare"):
        print("xvfb_set: no compare (ImageMagick); no comparison", file=sys.stderr)
        return
    changes = out / "changes"
    changes.mkdir(exist_ok=True)
    pairs = [(earlier / new.name, new) for new in sorted(out.glob("*.png")) if (earlier / new.name).exists()]

    def compare(pair):
        old, new = pair
        count = changed_pixels(old, new)
        if count != 0:
            subprocess.run(["montage", str(old), str(new), "-tile", "2x", "-geometry", "+4+4", "-background",
                            "#ff00ff", str(changes / new.name)], check=False)
        return new.name, count

    with concurrent.futures.ThreadPoolExecutor(max(1, workers)) as pool:
        results = list(pool.map(compare, pairs))
    differing = [(name, count) for name, count in results if count != 0]
    for name, count in differing:
        print(f"changed: {name} ({'another size' if count is None else f'{count} pixels'})")
    new_only = sorted({new.name for new in out.glob("*.png")} - {old.name for old in earlier.glob("*.png")})
    for name in new_only:
        print(f"new: {name}")
    print(f"xvfb_set: {len(differing)} of {len(pairs)} pictures differ from {earlier}; {len(new_only)} new")


def renderer_of(out):
    for log in sorted((out / "logs").glob("*.log")):
        match = re.search(r"OpenGL VENDOR: (.*) VERSION: (\S+)", log.read_text(errors="replace"))
        if match:
            return f"{match.group(1).strip()}, OpenGL {match.group(2)}"
    return "unknown (no GL renderer reported)"


def main():
    args = parse_args()
    build = Path(args.build).resolve()
    tool = build / "bin" / "quolva-shots"
    if not tool.exists():
        sys.exit(f"xvfb_set: {tool} is missing; build it with: cmake --build {build} --target quolva-shots")
    if not shutil.which("Xvfb"):
        sys.exit("xvfb_set: Xvfb is missing (Debian package xvfb)")
    out = Path(args.out).resolve() if args.out else build / "xvfb-shots"
    if out.exists() and not args.keep:
        shutil.rmtree(out)
    out.mkdir(parents=True, exist_ok=True)

    started = time.monotonic()
    scenes = list_scenes(tool, args.only)
    failed = run_jobs(args, tool, out, make_jobs(scenes, args))
    if args.sheets:
        write_sheets(out, scenes, args)
    if args.compare:
        compare_sets(out, Path(args.compare).resolve(), args.displays)
    pictures = len(list(out.glob("*.png")))
    print(f"xvfb_set: {pictures} pictures of {len(scenes)} scenes in {out} "
          f"({time.monotonic() - started:.0f} s); renderer: {renderer_of(out)}")
    for log, code in failed:
        print(f"xvfb_set: a job failed ({code}), see {log}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
