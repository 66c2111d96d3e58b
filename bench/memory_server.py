#!/usr/bin/env python3
"""Serves one prepared answer body from memory on loopback, for whole-process
comparisons: the API stand-in builds its large answers well but sends them in
small pieces, so a fetch from it measures the stand-in more than the client.
Here curl itself fetches 50 MB in a few tens of milliseconds, which is the
yardstick the client is held against.

  memory_server.py BODY_FILE TOKEN PATH

Every GET of PATH (any query) with "Authorization: Bearer TOKEN" gets the
body; a wrong token gets 401, any other path 404. The server listens on
127.0.0.1 only, on a free port, and names its URL on its first line; the
caller bounds its lifetime (compare.sh runs it under `timeout`).
"""
import socket
import socketserver
import sys

MAX_HEAD = 64 << 10


def answer(status, reason, body):
    head = (f"HTTP/1.1 {status} {reason}\r\nContent-Type: application/json\r\n"
            f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n")
    return head.encode("ascii"), body


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = conn.recv(4096)
            if not chunk or len(head) > MAX_HEAD:
                return
            head += chunk
        lines = head.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
        parts = lines[0].split(" ")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        target = parts[1] if len(parts) == 3 else ""
        if parts[0] != "GET" or target.split("?", 1)[0] != self.server.path:
            head_bytes, body = answer(404, "Not Found", b'{"ok":false,"error":{"code":"NOT_FOUND","message":"Not found."}}')
        elif headers.get("authorization") != "Bearer " + self.server.token:
            head_bytes, body = answer(401, "Unauthorized",
                                      b'{"ok":false,"error":{"code":"AUTH_REQUIRED","message":"Sign in first."}}')
        else:
            head_bytes, body = answer(200, "OK", self.server.body)
        conn.sendall(head_bytes)
        conn.sendall(memoryview(body))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    body_file, token, path = sys.argv[1:4]
    with open(body_file, "rb") as f:
        body = f.read()
    with Server(("127.0.0.1", 0), Handler) as server:
        server.body, server.token, server.path = body, token, path
        print(f"memory server listening on http://127.0.0.1:{server.server_address[1]}", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
