#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 for the HTTP client's tests.

Usage: https_test_server.py FOLDER [--rsa]

Makes a throwaway certificate authority and a server certificate for 127.0.0.1 (and the
name localhost, for TLS stacks that match names only) in FOLDER
with the openssl command (FOLDER/ca.pem is the authority to trust), listens on a free port,
prints that port on a line of its own, and serves until its standard input closes.

Paths:
  /echo            answers with JSON describing the request it received:
                   {"method", "path", "headers": [[name, value], ...], "body": [bytes],
                    "earlier": how many requests its connection carried before it}
  /empty           200 with an empty body
  /no-content      204
  /chunked         a chunked body in three pieces: "first-", "second-", "third"
  /set-cookie      sets the persistent cookie "session=" + the query string
  /redirect?to=X   302 to X
  /status/N        answers with status N and an empty body
  /bytes/N         N bytes, byte i being i % 251
  /truncated       promises 100 bytes, sends 10 and closes the connection
  /stall           reads the request and never answers, until the client hangs up
  /stall-body      answers with a head promising 100 bytes, sends 10, then nothing more
  /trickle         answers with a head, then one body byte every 200 ms, for ever
  /files/NAME      the file FOLDER/files/NAME as application/octet-stream (404 if missing),
                   so a test can publish manifests and releases by writing files
"""

import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


def make_certificates(folder, rsa):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # P-256 keys, or RSA keys with --rsa: Wine's certificate chain check now and then refuses
    # an ECDSA signature that is valid, which would fail a test at random.
    key = (["-newkey", "rsa:2048", "-nodes"] if rsa else
          ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"])
    openssl("req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Orvane test authority",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *key, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_request_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def handle_any(self):
        url = urlsplit(self.path)
        body = self.read_request_body()
        # One handler serves one connection, request after request.
        earlier = getattr(self, "served", 0)
        self.served = earlier + 1
        if url.path == "/echo":
            echo = {"method": self.command, "path": self.path,
                    "headers": [[name, value] for name, value in self.headers.items()],
                    "body": list(body), "earlier": earlier}
            self.answer(200, json.dumps(echo).encode(), [("Content-Type", "application/json")])
        elif url.path == "/empty":
            self.answer(200)
        elif url.path == "/no-content":
            self.answer(204)
        elif url.path == "/chunked":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in (b"first-", b"second-", b"third"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        elif url.path == "/set-cookie":
            self.answer(200, b"ok", [("Set-Cookie", "session=%s; Max-Age=3600; Path=/; Secure; HttpOnly"
                                      % url.query)])
        elif url.path == "/redirect":
            self.answer(302, b"", [("Location", parse_qs(url.query)["to"][0])])
        elif url.path.startswith("/bytes/"):
            size = int(url.path.rsplit("/", 1)[1])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            pattern = bytes(i % 251 for i in range(251 * 256))
            sent = 0
            while sent < size:
                piece = pattern[: min(len(pattern), size - sent)]
                self.wfile.write(piece)
                sent += len(piece)
        elif url.path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif url.path == "/stall":
            self.wait_for_hang_up()
        elif url.path == "/stall-body":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.wait_for_hang_up()
        elif url.path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.2)
            except OSError:
                self.close_connection = True
        elif url.path.startswith("/files/"):
            name = os.path.basename(url.path)
            try:
                with open(os.path.join(FILES, name), "rb") as published:
                    content = published.read()
            except OSError:
                self.answer(404)
                return
            self.answer(200, content, [("Content-Type", "application/octet-stream")])
        elif url.path.startswith("/status/"):
            self.answer(int(url.path.rsplit("/", 1)[1]))
        else:
            self.answer(404)

    def wait_for_hang_up(self):
        """Holds the connection open and silent until the client closes it."""
        try:
            while self.connection.recv(1024):
                pass
        except OSError:
            pass
        self.close_connection = True

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = do_HEAD = do_OPTIONS = handle_any


FILES = ""


def main():
    global FILES
    folder = sys.argv[1]
    FILES = os.path.join(folder, "files")
    os.makedirs(FILES, exist_ok=True)
    make_certificates(folder, "--rsa" in sys.argv[2:])
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()  # until the test closes the pipe, or ends
    server.shutdown()


if __name__ == "__main__":
    main()
