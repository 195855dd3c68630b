#!/usr/bin/env python3
"""Memory of the core library's start, with and without the routing data lists.

Each run is a fresh process that loads build/bin/lib/libcore.so, sets it up as
the app does (SetMemoryLimit, InitEnv with the programs' folder), starts a small
document (a SOCKS inbound, a direct outbound) and reads the process's peak
(VmHWM) and resident (VmRSS) memory a moment later. The document's routing names
no list, one list alone (geoip:private, geoip:cn, geoip:us, the site list
geosite:category-ads-all) or all of them together. The cases run interleaved; the
medians and each case's difference to the start without lists are printed. With
more than one --build, the builds' libraries run interleaved too, and each build's
differences are also given as a ratio of the first build's. A library compared
this way should be a copy (as the build's bin/lib holds one): the file the Go linker
writes itself maps about 1 MiB more of its code at every start.

    python3 bench/core_start_memory.py [--build build ...] [--runs 7] [--case NAME ...]
"""
import argparse
import ctypes
import json
import os
import socket
import statistics
import subprocess
import sys
import time


def memory_kib():
    fields = {}
    with open("/proc/self/status") as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                fields[key] = int(value.split()[0])
    return fields["VmHWM"], fields["VmRSS"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Case name -> the lists its routing names.
CASES = {
    "no lists": [],
    "geoip:private": ["geoip:private"],
    "geoip:cn": ["geoip:cn"],
    "geoip:us": ["geoip:us"],
    "geosite:category-ads-all": ["geosite:category-ads-all"],
    "all together": ["geoip:private", "geoip:cn", "geoip:us", "geosite:category-ads-all"],
}


def child(bin_dir, lists):
    lib = ctypes.CDLL(os.path.join(bin_dir, "lib", "libcore.so"))
    lib.StartCore.restype = ctypes.c_void_p
    lib.SetMemoryLimit()
    lib.InitEnv(bin_dir.encode(), b"")
    doc = {
        "log": {"loglevel": "none"},
        "inbounds": [{"tag": "socks", "port": free_port(), "listen": "127.0.0.1", "protocol": "socks",
                      "settings": {"udp": True}}],
        "outbounds": [{"tag": "direct", "protocol": "freedom"}, {"tag": "block", "protocol": "blackhole"}],
    }
    sites = [name for name in lists if name.startswith("geosite:")]
    addresses = [name for name in lists if name.startswith("geoip:")]
    rules = []
    if sites:
        rules.append({"type": "field", "domain": sites, "outboundTag": "block"})
    if addresses:
        rules.append({"type": "field", "ip": addresses, "outboundTag": "direct"})
    if rules:
        doc["routing"] = {"domainStrategy": "AsIs", "rules": rules}
    answer = ctypes.string_at(lib.StartCore(json.dumps(doc).encode())).decode()
    if answer:
        raise SystemExit(f"StartCore: {answer}")
    time.sleep(1.0)
    peak, resident = memory_kib()
    print(json.dumps({"peak": peak, "resident": resident}))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--build", action="append",
                        help="a build folder (its bin/lib/libcore.so and bin/share); default: build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--case", action="append", choices=list(CASES),
                        help="a case to run besides the start without lists (default: every case)")
    parser.add_argument("--child", choices=list(CASES))
    args = parser.parse_args()
    builds = args.build or [os.path.join(here, "..", "build")]
    if args.child:
        child(os.path.abspath(os.path.join(builds[0], "bin")), CASES[args.child])
        return
    cases = ["no lists"] + [name for name in (args.case or CASES) if name != "no lists"]
    results = {(build, name): [] for build in builds for name in cases}
    for _ in range(args.runs):
        for name in cases:
            for build in builds:
                out = subprocess.run([sys.executable, __file__, "--build", build, "--child", name],
                                     check=True, capture_output=True, text=True).stdout
                results[(build, name)].append(json.loads(out.strip().splitlines()[-1]))
    extra = {}
    for build in builds:
        print(f"{build}: StartCore, medians of {args.runs} runs (MiB)")
        print(f"{'case':<26}{'peak':>8}{'resident':>10}{'peak +':>9}{'resident +':>12}")
        base = None
        for name in cases:
            runs = results[(build, name)]
            peak = statistics.median(r["peak"] for r in runs) / 1024
            resident = statistics.median(r["resident"] for r in runs) / 1024
            base = base or (peak, resident)
            extra[(build, name)] = (peak - base[0], resident - base[1])
            print(f"{name:<26}{peak:>8.1f}{resident:>10.1f}{peak - base[0]:>+9.1f}{resident - base[1]:>+12.1f}")
    for build in builds[1:]:
        print(f"{build} against {builds[0]}: extra over no lists, ratio (peak / resident)")
        for name in cases[1:]:
            ratios = [f"{new / old:.2f}" if old > 0.05 else "-"
                      for new, old in zip(extra[(build, name)], extra[(builds[0], name)])]
            print(f"{name:<26}{ratios[0]:>8}{ratios[1]:>10}")


if __name__ == "__main__":
    main()
