#!/usr/bin/env python3
"""How much the app's memory grows when the user connects, build against build.

For each build (the same Xvfb window and demo service set-up as road_figures.py),
signs in once, then runs the same dashboard several times: waits on the idle
dashboard, presses the switch, and samples the resident memory (VmRSS) every
20 ms until some seconds after the press (with --requests N, N requests through
the local HTTP port once connected; none by default).
Before the press and at the end it splits the resident memory by kind of mapping:

- heap: the main malloc arena ([heap]);
- arenas: the other threads' malloc arenas (anonymous, 64 MiB-aligned, with
  their reserved tail);
- go: the Go runtime's heap arenas (anonymous, at its hinted addresses 0x..c0........,
  below the C libraries' mappings);
- stacks: [stack] and thread stacks (anonymous with a guard page in front);
- anon: every other anonymous or private mapping;
- shm: shared memory (SysV segments, memfd, /dev/shm);
- file: pages of mapped files (libraries, fonts, the core library).

The runs of the builds interleave (build 1, build 2, build 1, ...) so that the
machine's load falls on both alike. Prints, per build, the medians with their
spread, each run's growth by kind, and the difference of the medians.

Two things move the growth from one run to the next. The signed-in store has
"Auto Server" chosen, which draws one of the demo servers at each connect: through
the trojan server (TLS) the core holds about 3 MiB more Go heap and 0.7 MiB more of
its library. --server N connects through one server of the list every time. And
under Xvfb (Mesa's software GL) the first shader program that a process has to
compile, because the home's Qt shader cache lacks it, costs that process about
7 MiB in its render thread's malloc arena until it ends; a process whose programs
all come from the cache pays none of it. So the first connect after a sign-in by a
process of its own pays it for a program first drawn at connect, later ones do not.
With --fresh every run gets a new home and a sign-in of its own (each run is such a
first connect); with --first-session one process of a new home goes through the
first start and the sign-in and then connects, as a user's first session does.

    python3 bench/connect_memory.py --build ../base/build --build build [--runs 8] [--after 8]
        [--server 0] [--requests 20] [--fresh | --first-session]
"""
import argparse
import os
import statistics
import time

from road_figures import Road, rss_mib

KINDS = ("heap", "arenas", "go", "stacks", "anon", "shm", "file")
ARENA_SIZE = 64 << 20  # glibc's HEAP_MAX_SIZE on 64-bit systems


def mappings(pid):
    """(start, end, permissions, name, resident KiB) of every mapping of pid."""
    rows = []
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if not fields[0].endswith(":"):
                start, end = (int(part, 16) for part in fields[0].split("-"))
                rows.append([start, end, fields[1], " ".join(fields[5:]), 0])
            elif fields[0] == "Rss:":
                rows[-1][4] = int(fields[1])
    return rows


def kind_of(rows, index):
    start, end, perms, name, _ = rows[index]
    if name == "[heap]":
        return "heap"
    if name.startswith("[stack"):
        return "stacks"
    if name.startswith("/SYSV") or name.startswith("/memfd:") or name.startswith("/dev/shm/"):
        return "shm"
    if name.startswith("/"):
        return "file"
    if name:  # [vdso], [vvar] and the like
        return "anon"
    # Go's hints run 0x00c0<<32, 0x01c0<<32, ...; the C libraries' mappings lie at 0x7f...
    if (start >> 32) & 0xFF == 0xC0 and start >> 40 < 0x7F:
        return "go"
    following = rows[index + 1] if index + 1 < len(rows) else None
    tail = following[1] - following[0] if following and following[0] == end and following[2] == "---p" else 0
    if start % ARENA_SIZE == 0 and end - start + tail == ARENA_SIZE:
        return "arenas"
    previous = rows[index - 1] if index > 0 else None
    if previous and previous[1] == start and previous[2] == "---p" and previous[1] - previous[0] == 4096:
        return "stacks"
    return "anon"


def split(pid):
    """Resident MiB by kind of mapping, and the total."""
    rows = mappings(pid)
    sizes = dict.fromkeys(KINDS, 0.0)
    for index, row in enumerate(rows):
        sizes[kind_of(rows, index)] += row[4] / 1024
    sizes["total"] = sum(sizes[kind] for kind in KINDS)
    return sizes


def server_prefs(args):
    """The stored choice of a server of the list, in place of a random draw at each connect."""
    return None if args.server is None else {"DATA_INDEX": args.server}


def connect_run(road, config, args, first_session=False):
    """The memory before the press, its samples after it, and the split at both ends.

    With first_session the store is empty: the same process goes through the first
    start and the sign-in to the dashboard before it connects."""
    proc, ui = road.launch(config)
    try:
        if first_session:
            road.sign_in_through(ui, server_prefs(args))
        else:
            ui.wait("@top", "objectName", "dashboard-screen", timeout=30000, settled=True)
        road.settle(ui)
        time.sleep(args.idle)
        before = split(proc.pid)
        ui("click", name="dashboard-switch")
        pressed = time.monotonic()
        samples = []
        requested = not args.requests
        while time.monotonic() - pressed < args.after:
            samples.append((time.monotonic() - pressed, rss_mib(proc.pid)))
            if not requested and ui("get", name="dashboard-headline", prop="text")["value"] == "Connected":
                road.requests_through_proxy(ui, args.requests)
                requested = True
            time.sleep(0.02)
        after = split(proc.pid)
        ui.wait("dashboard-headline", "text", "Connected", timeout=1000)
        if not requested:
            raise RuntimeError("not connected in time for the requests")
        server = ui("get", name="dashboard-screen", prop="dashboard.serverTitle")["value"]
        ui("click", name="dashboard-switch")
        ui.wait("dashboard-headline", "text", "Disconnected", timeout=20000)
        road.quit(proc, ui)
        return dict(before=before, after=after, samples=samples, server=server)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def settled_after(run):
    """Seconds after the press until VmRSS stays within 0.5 MiB of its last sample."""
    last = run["samples"][-1][1]
    moment = 0.0
    for at, rss in run["samples"]:
        if abs(rss - last) > 0.5:
            moment = at
    return moment


def spread(values):
    return f"{statistics.median(values):+6.1f} ({min(values):+.1f}..{max(values):+.1f})"


def summary(label, runs):
    growth = {kind: [r["after"][kind] - r["before"][kind] for r in runs] for kind in KINDS + ("total",)}
    before = [r["before"]["total"] for r in runs]
    peak = [max(rss for _, rss in r["samples"]) - r["before"]["total"] for r in runs]
    last = [r["samples"][-1][1] - r["before"]["total"] for r in runs]
    settled = [settled_after(r) for r in runs]
    print(f"{label}: {len(runs)} runs")
    print(f"  idle dashboard, resident: {statistics.median(before):.1f} MiB "
          f"({min(before):.1f}..{max(before):.1f})")
    print(f"  growth after the press, VmRSS at the end / peak: {spread(last)} / {spread(peak)} MiB")
    print(f"  within 0.5 MiB of the end after {statistics.median(settled):.1f} s "
          f"({min(settled):.1f}..{max(settled):.1f})")
    for kind in KINDS + ("total",):
        print(f"  {kind:>7}: {statistics.median([r['before'][kind] for r in runs]):6.1f} MiB before, "
              f"growth {spread(growth[kind])}")
    print("  per run, growth (total = arenas + go + file + the rest):")
    for index in range(len(runs)):
        rest = growth["total"][index] - sum(growth[kind][index] for kind in ("arenas", "go", "file"))
        print(f"    {growth['total'][index]:+5.1f} = {growth['arenas'][index]:+5.1f} {growth['go'][index]:+5.1f} "
              f"{growth['file'][index]:+5.1f} {rest:+5.1f}  ({runs[index]['server']})")
    return {kind: statistics.median(values) for kind, values in growth.items()}


class Session:
    """One build's Xvfb, demo service and preference store (with its caches under the same home)."""

    def __init__(self, build, args):
        self.road = Road(build)
        self.args = args
        try:
            if args.first_session:
                self.config = os.path.join(self.road.work, "first-start")
            else:
                self.config = self.road.sign_in(server_prefs(args))
        except BaseException:
            self.road.stop()
            raise

    def run(self):
        return connect_run(self.road, self.config, self.args, self.args.first_session)

    def stop(self):
        self.road.stop()


def fresh_run(build, args):
    session = Session(build, args)
    try:
        return session.run()
    finally:
        session.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", action="append", required=True, help="a build folder; give it once per build")
    parser.add_argument("--runs", type=int, default=8)
    parser.add_argument("--idle", type=float, default=5.0, help="seconds on the idle dashboard before the press")
    parser.add_argument("--after", type=float, default=8.0, help="seconds of samples after the press")
    parser.add_argument("--requests", type=int, default=0, help="requests through the local HTTP port once connected")
    parser.add_argument("--server", type=int, help="connect through this server of the list (from 0), "
                        "not a random one as the signed-in store's \"Auto Server\" draws")
    homes = parser.add_mutually_exclusive_group()
    homes.add_argument("--fresh", action="store_true",
                       help="every run in a new home, signed in anew by a process of its own")
    homes.add_argument("--first-session", action="store_true",
                       help="every run in a new home, whose one process signs in and then connects")
    args = parser.parse_args()

    sessions = []
    runs = [[] for _ in args.build]
    fresh = args.fresh or args.first_session
    try:
        if not fresh:
            for build in args.build:
                sessions.append(Session(build, args))
        for number in range(args.runs):
            for index, build in enumerate(args.build):
                run = fresh_run(build, args) if fresh else sessions[index].run()
                runs[index].append(run)
                print(f"run {number + 1}, {build}: {run['after']['total'] - run['before']['total']:+.1f} MiB",
                      flush=True)
    finally:
        for session in sessions:
            session.stop()
    through = "a random server" if args.server is None else f"server {args.server}"
    home = ("signed in and connected by one process in a new home" if args.first_session else
            "each in a new home" if args.fresh else "one home per build")
    print(f"Xvfb, demo service, {args.idle:g} s idle, {args.after:g} s sampled after the press, "
          f"through {through}, {args.requests} requests, {home}")
    medians = [summary(build, build_runs) for build, build_runs in zip(args.build, runs)]
    for index in range(1, len(medians)):
        print(f"{args.build[index]} minus {args.build[0]}, medians of the growth (MiB): " +
              ", ".join(f"{kind} {medians[index][kind] - medians[0][kind]:+.1f}" for kind in KINDS + ("total",)))


if __name__ == "__main__":
    main()
