#!/usr/bin/env python3
"""A quick run of the Xvfb screenshot set (xvfb_set.py) on two scenes, one of them the
dashboard over its stand-ins: both pictures come out at the window's size, at twice
that size under scale factor 2, drawn by OpenGL, and are not empty.

    check_xvfb_set.py <build folder> <output folder>
"""

import struct
import subprocess
import sys
import zlib
from pathlib import Path

SCENES = ["ui-welcome-screen", "dashboard-dashboard-connected"]
EXPECTED = {"800x600": (800, 600), "800x600@2x": (1600, 1200)}


def png_size_and_content(path):
    """The picture's width and height, and how many different bytes its pixel data holds."""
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
    return (width, height), len(set(zlib.decompress(pixels)))


def main():
    build, out = Path(sys.argv[1]), Path(sys.argv[2])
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
            shown, distinct = png_size_and_content(picture)
            if shown != size:
                faults.append(f"{picture.name} is {shown[0]}x{shown[1]}, not {size[0]}x{size[1]}")
            if distinct < 16:
                faults.append(f"{picture.name} is nearly empty ({distinct} different bytes)")
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
