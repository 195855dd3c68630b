#!/usr/bin/python3
"""Opens TCP connections as fast as one process can, the way a local user could flood the
tunnel's forwarder:

  connect_flood.py syn HOST COUNT       COUNT non-blocking connect() calls to HOST, one port after
                                        another (1 to 65535, again and again), each socket closed
                                        at once, so that none of them completes; paced to what the
                                        TUN device's queue takes (about 25,000 a second)
  connect_flood.py scan HOST COUNT      the same connects as a connect-mode port scan makes them
  connect_flood.py rate HOST SECS       connections opened and closed again for SECS seconds, 64 in
                                        flight, one port of HOST after another (so that the
                                        client's own TIME_WAIT does not run out of local ports);
                                        prints the completed connections per second

Prints one line with what it did."""
import errno
import selectors
import socket
import sys
import time


def syn_flood(host, count):
    start = time.monotonic()
    for i in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        s.connect_ex((host, 1 + i % 65535))
        s.close()
        if i % 500 == 499:
            time.sleep(0.02)
    print("syn: %d connects in %.1f s" % (count, time.monotonic() - start))


def scan(host, count):
    # Like a connect-mode port scan: each socket is closed once its connect has completed or
    # failed, or after a second; at most 900 at a time.
    sel = selectors.DefaultSelector()
    start = time.monotonic()
    opened = completed = 0
    while opened < count or sel.get_map():
        while opened < count and len(sel.get_map()) < 900:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setblocking(False)
            s.connect_ex((host, 1 + opened % 65535))
            sel.register(s, selectors.EVENT_WRITE, time.monotonic())
            opened += 1
        now = time.monotonic()
        for key, _ in sel.select(timeout=0.1):
            if key.fileobj.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
                completed += 1
            sel.unregister(key.fileobj)
            key.fileobj.close()
        for key in [k for k in sel.get_map().values() if now - k.data > 1]:
            sel.unregister(key.fileobj)
            key.fileobj.close()
    print("scan: %d connects (%d completed) in %.1f s" % (count, completed, time.monotonic() - start))


def rate(host, seconds):
    sel = selectors.DefaultSelector()
    opened = [0]

    def open_one():
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        err = s.connect_ex((host, 1 + opened[0] % 65535))
        opened[0] += 1
        if err not in (0, errno.EINPROGRESS):
            s.close()
            return
        sel.register(s, selectors.EVENT_WRITE)

    done = failed = 0
    end = time.monotonic() + seconds
    for _ in range(64):
        open_one()
    while time.monotonic() < end:
        for key, _ in sel.select(timeout=0.5):
            s = key.fileobj
            sel.unregister(s)
            if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
                done += 1
            else:
                failed += 1
            s.close()
            open_one()
    print("rate: %.0f connections/s (%d failed)" % (done / seconds, failed))


if __name__ == "__main__":
    if sys.argv[1] == "syn":
        syn_flood(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "scan":
        scan(sys.argv[2], int(sys.argv[3]))
    else:
        rate(sys.argv[2], float(sys.argv[3]))
