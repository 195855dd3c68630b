#!/usr/bin/env python3
"""Memory of the core library's start, with and without the routing data lists.

Each run is a fresh process that loads build/bin/lib/libcore.so, sets it up as
the app does (SetMemoryLimit, InitEnv with the programs' folder), starts a small
document (a SOCKS inbound, a direct outbound) and reads the process's peak
(VmHWM) and resident (VmRSS) memory a moment later. With --lists the document's
routing names address lists (geoip:cn, geoip:private, geoip:us) and a site list
(geosite:category-ads-all). Both kinds run interleaved; the medians and the
difference are printed.

    python3 bench/core_start_memory.py [--build build] [--runs 7]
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


def child(bin_dir, with_lists):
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
    if with_lists:
        doc["routing"] = {"domainStrategy": "AsIs", "rules": [
            {"type": "field", "domain": ["geosite:category-ads-all"], "outboundTag": "block"},
            {"type": "field", "ip": ["geoip:private", "geoip:cn", "geoip:us"], "outboundTag": "direct"}]}
    answer = ctypes.string_at(lib.StartCore(json.dumps(doc).encode())).decode()
    if answer:
        raise SystemExit(f"StartCore: {answer}")
    time.sleep(1.0)
    peak, resident = memory_kib()
    print(json.dumps({"peak": peak, "resident": resident}))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--child", choices=["plain", "lists"])
    args = parser.parse_args()
    bin_dir = os.path.abspath(os.path.join(args.build, "bin"))
    if args.child:
        child(bin_dir, args.child == "lists")
        return
    results = {"plain": [], "lists": []}
    for _ in range(args.runs):
        for kind in results:
            out = subprocess.run([sys.executable, __file__, "--build", args.build, "--child", kind],
                                 check=True, capture_output=True, text=True).stdout
            results[kind].append(json.loads(out.strip().splitlines()[-1]))
    medians = {}
    for kind, runs in results.items():
        peak = statistics.median(r["peak"] for r in runs) / 1024
        resident = statistics.median(r["resident"] for r in runs) / 1024
        medians[kind] = (peak, resident)
        print(f"StartCore {'with lists' if kind == 'lists' else 'without lists'}: "
              f"peak {peak:.1f} MiB, resident {resident:.1f} MiB (runs: {args.runs})")
    print(f"lists add: peak {medians['lists'][0] - medians['plain'][0]:+.1f} MiB, "
          f"resident {medians['lists'][1] - medians['plain'][1]:+.1f} MiB")


if __name__ == "__main__":
    main()
