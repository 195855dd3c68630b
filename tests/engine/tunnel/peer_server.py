#!/usr/bin/python3
"""A test host for the tunnel tests: answers HTTP GET with the address the request came from, and
answers every DNS query for an A record with that address too, so a test can tell which way its
traffic went. GET /close answers without a length and closes first; GET /blob sends 4 MiB of random bytes with their SHA-256 in X-Sha256; POST /sha256
answers the SHA-256 of what it received. Serves until killed."""
import hashlib
import os
import socket
import socketserver
import struct
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class PeerHandler(BaseHTTPRequestHandler):
    def reply(self, body, extra=()):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/close":  # no length: the server's close ends the body
            self.send_response(200)
            self.end_headers()
            self.wfile.write((self.client_address[0] + "\n").encode())
            self.close_connection = True
        elif self.path == "/blob":
            body = os.urandom(4 << 20)
            self.reply(body, [("X-Sha256", hashlib.sha256(body).hexdigest())])
        else:
            self.reply((self.client_address[0] + "\n").encode())

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        digest = hashlib.sha256()
        while length > 0:
            chunk = self.rfile.read(min(length, 65536))
            if not chunk:
                break
            digest.update(chunk)
            length -= len(chunk)
        self.reply((digest.hexdigest() + "\n").encode())

    def log_message(self, *args):
        pass


def dns_answer(query, peer):
    if len(query) < 12:
        return None
    qid, flags, qd = struct.unpack("!HHH", query[:6])
    if qd != 1:
        return None
    end = 12
    while end < len(query) and query[end] != 0:
        end += 1 + query[end]
    question = query[12:end + 5]
    header = struct.pack("!HHHHHH", qid, 0x8180, 1, 1, 0, 0)
    answer = struct.pack("!HHHIH", 0xC00C, 1, 1, 30, 4) + socket.inet_aton(peer)
    return header + question + answer


def serve_dns(address):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, 53))
    while True:
        data, peer = sock.recvfrom(2048)
        reply = dns_answer(data, peer[0])
        if reply:
            sock.sendto(reply, peer)


def main():
    address = sys.argv[1]
    threading.Thread(target=serve_dns, args=(address,), daemon=True).start()
    ThreadingHTTPServer((address, 8080), PeerHandler).serve_forever()


if __name__ == "__main__":
    main()
