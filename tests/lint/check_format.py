#!/usr/bin/env python3
"""Fails when a tracked C++ file is not as clang-format (14, .clang-format) writes it.

    check_format.py <source dir> [clang-format]

Files listed in format-exempt.txt beside this script are not checked. That list only
shrinks: format a listed file when nobody else is changing it, and take its line out
(the check names the entries that no longer cover an unformatted file).
"""
import fnmatch
import pathlib
import re
import subprocess
import sys

from lint_lists import finish, read_entries

CPP = ("*.cpp", "*.h", "*.hpp", "*.cc")
EXEMPT_LIST = pathlib.Path(__file__).resolve().with_name("format-exempt.txt")


def covers(entry, path):
    """An entry is a file, a folder ending in "/", or a pattern such as src/engine/TunnelHelper*."""
    if entry.endswith("/"):
        return path.startswith(entry)
    return fnmatch.fnmatchcase(path, entry)


def tracked_files(root):
    out = subprocess.run(["git", "-C", str(root), "ls-files", "-z", "--", *CPP],
                         check=True, capture_output=True, text=True).stdout
    return sorted(p for p in out.split("\0") if p and (root / p).is_file())


def unformatted(root, clang_format, files):
    """The files clang-format would change."""
    found = set()
    for start in range(0, len(files), 200):
        batch = files[start:start + 200]
        result = subprocess.run([clang_format, "--dry-run", "--Werror", "--style=file", *batch],
                                cwd=root, capture_output=True, text=True)
        for line in result.stderr.splitlines():
            match = re.match(r"^(.+?):\d+:\d+: (?:error|warning):", line)
            if match:
                found.add(match.group(1))
        if result.returncode != 0 and not any(f in found for f in batch):
            sys.exit(f"{clang_format} failed:\n{result.stderr}")
    return found


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    clang_format = sys.argv[2] if len(sys.argv) > 2 else "clang-format"
    try:
        version = subprocess.run([clang_format, "--version"], capture_output=True, text=True).stdout
    except FileNotFoundError:
        sys.exit(f"{clang_format} not found: install clang-format (scripts/setup.sh does)")
    if not re.search(r"version 14\.", version):
        sys.exit(f"clang-format 14 is needed (its output differs between versions), found: {version.strip()}")

    exemptions = read_entries(EXEMPT_LIST)
    files = tracked_files(root)
    bad = unformatted(root, clang_format, files)
    failing = sorted(f for f in bad if not any(covers(e, f) for e in exemptions))
    stale = [e for e in exemptions if not any(covers(e, f) for f in bad)]

    print(f"{len(files)} C++ files, {len(bad)} not formatted, {len(bad) - len(failing)} of them exempt")
    finish(EXEMPT_LIST, stale, "Not formatted (run clang-format -i on them):", failing)


if __name__ == "__main__":
    main()
