#!/usr/bin/env python3
"""Runs qmllint over every QML module of the build and fails on what it finds.

    check_qml.py <build dir> <source dir> <cmake> <CMake generator>

Each module's lint target (made by qt_add_qml_module, gathered in all_qmllint_json)
runs Qt's qmllint with the build's import paths, so it sees the C++ types and their
properties as QML binds to them. The categories that fail are set in the repository's
.qmllint.ini. On top of that, two messages of the "type" category are left out here
because they are noise with Qt 6.4's qmllint (see NOISE), and the known findings in
qmllint-known.txt beside this script are left out until the work on them lands.
"""
import fnmatch
import json
import pathlib
import subprocess
import sys

from lint_lists import finish, read_entries

NOISE = [
    # Theme.scheme and Theme.textTheme are maps from C++ (QVariantMap): their members
    # are not known before run time, so every member read is reported.
    'Property "*" not found on type "QVariantMap"',
    # Callbacks are passed as `property var action` (QML 6.4 has no function-typed
    # property); every call of one is reported, whether or not it is right.
    'Property "*" is a variant property. It may or may not be a method. Use a regular function instead.',
]
KNOWN_LIST = pathlib.Path(__file__).resolve().with_name("qmllint-known.txt")
FAILING_TYPES = ("warning", "critical")


def read_known():
    """Entries "<file>: <message pattern>", the file relative to the source folder."""
    entries = []
    for line in read_entries(KNOWN_LIST):
        path, _, message = line.partition(": ")
        entries.append((path.strip(), message.strip() or "*"))
    return entries


def run_lint(build, cmake, generator):
    for old in build.glob("*_qmllint.json"):
        old.unlink()
    command = [cmake, "--build", str(build), "--target", "all_qmllint_json"]
    # A module with findings fails its target; the others must still run.
    command += ["--", "-k", "0"] if generator == "Ninja" else ["--", "-k"]
    result = subprocess.run(command, capture_output=True, text=True)
    output = result.stdout + result.stderr
    # Only lint steps may fail: anything else (a module that does not build) would
    # leave its files unchecked.
    failed = [line for line in output.splitlines() if line.startswith("FAILED:") and "_qmllint" not in line]
    reports = sorted(build.glob("*_qmllint.json"))
    if failed or not reports:
        sys.exit(f"The lint targets did not run:\n{output}")
    return reports


def main():
    build, source = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    cmake, generator = sys.argv[3], sys.argv[4]
    known = read_known()
    used = set()
    failing, files, noise = [], 0, 0
    for report in run_lint(build, cmake, generator):
        for entry in json.loads(report.read_text(encoding="utf-8"))["files"]:
            files += 1
            path = pathlib.Path(entry["filename"])
            name = str(path.relative_to(source)) if path.is_relative_to(source) else str(path)
            for warning in entry["warnings"]:
                if warning["type"] not in FAILING_TYPES:
                    continue
                message = warning["message"]
                if any(fnmatch.fnmatchcase(message, pattern) for pattern in NOISE):
                    noise += 1
                    continue
                match = next((k for k in known if k[0] == name and fnmatch.fnmatchcase(message, k[1])), None)
                if match:
                    used.add(match)
                    continue
                where = f"{name}:{warning['line']}:{warning['column']}" if "line" in warning else name
                failing.append(f"{where}: {message}")

    print(f"qmllint: {files} QML files, {noise} findings left out as noise, "
          f"{len(used)} known entries still needed")
    unused = [f"{path}: {message}" for path, message in known if (path, message) not in used]
    finish(KNOWN_LIST, unused, "qmllint findings:", failing)


if __name__ == "__main__":
    main()
