#!/usr/bin/env python3
"""Writes src/app/startup-order.txt: the app's symbols that a first start uses.

The linker places these first (lld's --symbol-ordering-file), so the code and the
compiled QML that the start screen and the language screen need lie side by side,
and the pages of screens not shown are not mapped with them (each page fault maps
its 64 KiB neighbourhood).

The list is every function of the app that runs from launch until the language
screen has been idle for a while (recorded with valgrind's callgrind), followed by
the compiled QML units of the app's files that the QML engine loaded in that time,
the resource trees of every module (each lookup of a resource searches them all;
the resources' data stays where it is) and the metadata of every static plugin (the
start reads them all).
A symbol that later disappears is skipped by the linker; rerun this after large
changes to the start or to the first screens:

    python3 scripts/startup-order.py [build/bin/quolva] [--seconds 60]
"""
import argparse
import os
import re
import signal
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def executed_functions(app, env, seconds):
    """Mangled names of the app's own functions that ran, in the order first seen."""
    with tempfile.TemporaryDirectory(prefix="quolva-order-") as work:
        out = os.path.join(work, "callgrind.out")
        proc = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no",
                                 "--compress-strings=no", "--compress-pos=no", f"--callgrind-out-file={out}", app],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            proc.wait(seconds)
        except subprocess.TimeoutExpired:
            proc.send_signal(signal.SIGINT)
            proc.wait()
        names, seen, in_app = [], set(), False
        with open(out) as data:
            for line in data:
                if line.startswith("ob="):
                    in_app = os.path.realpath(line[3:].strip()) == os.path.realpath(app)
                elif line.startswith("fn=") and in_app:
                    name = line[3:].strip()
                    if name not in seen and not name.startswith("0x"):
                        seen.add(name)
                        names.append(name)
        return names


def loaded_qml_files(app, env, seconds):
    """The app's QML files (qrc:/Quolva/...) that the engine compiled or loaded."""
    env = dict(env, QT_LOGGING_RULES="qt.qml.import*=true;qt.qml.typeloader*=true;qt.qml.diskcache*=true")
    proc = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        _, log = proc.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        proc.terminate()
        _, log = proc.communicate()
    return sorted(set(re.findall(r"qrc:/(Quolva/[A-Za-z0-9_/]+\.qml)", log)))


def plugin_metadata_symbols(app):
    symbols = subprocess.run(["nm", "--defined-only", app], capture_output=True, text=True, check=True).stdout
    return sorted(line.split()[-1] for line in symbols.splitlines()
                  if re.search(r"qt_plugin_query_metadata_\w+E2md$", line))


def compiled_unit_symbols(app, files):
    """The symbols of the compiled units of those files (their data and function tables)."""
    wanted = {"_0x5f_" + re.sub(r"[^A-Za-z0-9]", "_", path) for path in files}
    symbols = subprocess.run(["nm", "--defined-only", app], capture_output=True, text=True, check=True).stdout
    found = []
    for line in symbols.splitlines():
        name = line.split()[-1]
        match = re.match(r"_ZN21QmlCacheGeneratedCode\d+(_0x5f_\w+?_qml)(?:L?\d+)(qmlData|aotBuiltFunctions|unit)E$",
                         name)
        if match and match.group(1) in wanted:
            found.append(name)
    return sorted(found)


# Every compiled-in resource file has a tree and a name table of these names.
RESOURCE_TREES = ["_ZL18qt_resource_struct", "_ZL16qt_resource_name"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("app", nargs="?", default=os.path.join(ROOT, "build", "bin", "quolva"))
    parser.add_argument("--seconds", type=float, default=60, help="how long the app runs under callgrind")
    parser.add_argument("--output", default=os.path.join(ROOT, "src", "app", "startup-order.txt"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="quolva-order-home-") as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software")
        functions = executed_functions(args.app, env, args.seconds)
        units = compiled_unit_symbols(args.app, loaded_qml_files(args.app, env, 5))
    with open(args.output, "w") as order:
        order.write("\n".join(RESOURCE_TREES + plugin_metadata_symbols(args.app) + functions + units) + "\n")
    print(f"{args.output}: {len(functions)} functions, {len(units)} compiled QML symbols")


if __name__ == "__main__":
    main()
