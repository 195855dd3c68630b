#!/usr/bin/env python3
"""Checks of the screenshot tools:
- a quick run of the Xvfb set (xvfb_set.py) on two scenes, one of them the dashboard
  over its stand-ins: both pictures come out at the window's size, at twice that size
  under scale factor 2, drawn by OpenGL, and are not empty;
- a shot starts with nothing stored: the empty dashboard drawn after a scene that
  stores a plan and servers is the same picture as drawn alone.

    check_shots.py <build folder> <output folder>
"""

import os
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

SCENES = ["ui-welcome-screen", "dashboard-dashboard-connected"]
EXPECTED = {"800x600": (800, 600), "800x600@2x": (1600, 1200)}


def png_pixels(path):
    """The picture's width and height, and its pixel data (filtered, as stored)."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    width, height = struct.unpack(">II", data[16:24])
    position, pixels = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        if kind == b"IDAT":
            pixels += data[position + 8:position + 8 + length]
        position += 12 + length
    return (width, height), zlib.decompress(pixels)


def check_xvfb_set(build, out):
    script = Path(__file__).with_name("xvfb_set.py")
    run = subprocess.run([sys.executable, str(script), "--build", str(build), "--out", str(out), "--only",
                          ",".join(SCENES), "--sizes", "800x600", "--scale-sizes", "800x600", "--themes", "dark",
                          "--locales", "zh", "--displays", "2"], capture_output=True, text=True, timeout=600)
    print(run.stdout + run.stderr)
    faults = []
    if run.returncode != 0:
        faults.append(f"xvfb_set.py ended with {run.returncode}")
    if "OpenGL" not in run.stdout:
        faults.append("the pictures were not drawn with OpenGL")
    for scene in SCENES:
        for tag, size in EXPECTED.items():
            picture = out / f"{scene}-{tag}-dark-zh.png"
            if not picture.exists():
                faults.append(f"{picture.name} is missing")
                continue
            shown, pixels = png_pixels(picture)
            if shown != size:
                faults.append(f"{picture.name} is {shown[0]}x{shown[1]}, not {size[0]}x{size[1]}")
            if len(set(pixels)) < 16:
                faults.append(f"{picture.name} is nearly empty ({len(set(pixels))} different bytes)")
    return faults


def check_nothing_carried_over(build, out):
    tool = build / "bin" / "quolva-shots"
    empty = "dashboard-dashboard-empty"
    pictures = []
    for folder, scenes in (("alone", [empty]), ("after", ["dashboard-dashboard-connected", empty])):
        shutil.rmtree(out / folder, ignore_errors=True)
        run = subprocess.run([str(tool), "--exact", "--only", ",".join(scenes), "--themes", "light", "--locales",
                              "en", "--out", str(out / folder)], capture_output=True, text=True, timeout=300,
                             env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
        if run.returncode != 0:
            return [f"quolva-shots ended with {run.returncode}: {run.stderr[-2000:]}"]
        pictures.append(png_pixels(out / folder / f"{empty}-light-en.png"))
    return [] if pictures[0] == pictures[1] else [f"{empty} drawn after another scene differs from it drawn alone"]


def main():
    build, out = Path(sys.argv[1]), Path(sys.argv[2])
    faults = check_xvfb_set(build, out / "xvfb") + check_nothing_carried_over(build, out)
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
