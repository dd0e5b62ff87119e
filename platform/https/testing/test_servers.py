#!/usr/bin/env python3
"""Loopback servers for the download tests, listening on 127.0.0.1 only.

test_servers.py CERTDIR SITEROOT PROXYLOG

CERTDIR holds the files of make-test-ca.sh. Started servers, each on a free port:
  https       TLS with server.pem (trusted through ca.pem, names 127.0.0.1 and localhost)
  wrong_host  TLS with wrong-host.pem (trusted, but for another host name)
  untrusted   TLS with untrusted.pem (issued by a CA nobody trusts)
  http        plain HTTP
  proxy       an HTTP proxy that only tunnels (CONNECT) to 127.0.0.1 and appends one line per
              request to PROXYLOG: the request line, a tab, and the Proxy-Authorization value
              ("-" when none)
The ports are printed as one JSON line on standard output once every server listens.

Paths served by every web server (HTTP/1.0):
  /bytes/N          200, N bytes of the pattern 0, 1, ..., 255, 0, 1, ... with Content-Length
  /unsized/N        the same without Content-Length; the end of the body is the closed connection
  /empty            200 with no body
  /status/C         status C with a short error page
  /redirect/N       N > 0: 302 to /redirect/N-1; N = 0: 200 "arrived"
  /redirect-to?U    302 to the address U (percent-encoded)
  /agent            200, the request's User-Agent as the body
  /slow             200 announcing 1000 bytes, sends 10 and then nothing for 120 s
  /truncated        200 announcing 100000 bytes, sends 5000 and closes the connection
  /site/REST        the file SITEROOT/REST (404 when missing or outside SITEROOT)
"""

import http.server
import json
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

CERTDIR, SITEROOT, PROXYLOG = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
PATTERN = bytes(range(256)) * 4096  # 1 MiB


def pattern_bytes(count, write):
    while count > 0:
        piece = PATTERN[: min(count, len(PATTERN))]
        write(piece)
        count -= len(piece)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=(), length=True):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/", 1)
        head, rest = parts[0], parts[1] if len(parts) > 1 else ""
        try:
            if head in ("bytes", "unsized"):
                count = int(rest)
                self.send_response(200)
                if head == "bytes":
                    self.send_header("Content-Length", str(count))
                self.end_headers()
                pattern_bytes(count, self.wfile.write)
            elif head == "empty":
                self.reply(200)
            elif head == "status":
                code = int(rest)
                self.reply(code, b"error page %d" % code)
            elif head == "redirect":
                hops = int(rest)
                if hops > 0:
                    self.reply(302, headers=[("Location", "/redirect/%d" % (hops - 1))])
                else:
                    self.reply(200, b"arrived")
            elif head == "redirect-to":
                target = urllib.parse.unquote(url.query)
                self.reply(302, headers=[("Location", target)])
            elif head == "agent":
                self.reply(200, self.headers.get("User-Agent", "").encode())
            elif head == "slow":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b"0123456789")
                self.wfile.flush()
                time.sleep(120)
            elif head == "truncated":
                self.send_response(200)
                self.send_header("Content-Length", "100000")
                self.end_headers()
                pattern_bytes(5000, self.wfile.write)
                self.wfile.flush()
                self.close_connection = True
            elif head == "site":
                self.serve_site(rest)
            else:
                self.reply(404, b"unknown")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def serve_site(self, rest):
        path = os.path.realpath(os.path.join(SITEROOT, urllib.parse.unquote(rest)))
        if not path.startswith(SITEROOT + os.sep) or not os.path.isfile(path):
            self.reply(404, b"no such file")
            return
        with open(path, "rb") as f:
            self.reply(200, f.read())


class WebServer(http.server.ThreadingHTTPServer):
    daemon_threads = True


class TlsWebServer(WebServer):
    def __init__(self, address, certname):
        super().__init__(address, Handler)
        self.context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        self.context.load_cert_chain(
            os.path.join(CERTDIR, certname + ".pem"), os.path.join(CERTDIR, certname + ".key"))

    def get_request(self):
        sock, address = self.socket.accept()
        # The handshake runs in the request's thread, so a client that fails it holds nothing.
        return self.context.wrap_socket(sock, server_side=True,
                                        do_handshake_on_connect=False), address

    def finish_request(self, request, client_address):
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


log_lock = threading.Lock()


class ProxyHandler(socketserver.StreamRequestHandler):
    def handle(self):
        request_line = self.rfile.readline(8192).decode("latin-1").strip()
        authorization = "-"
        while True:
            line = self.rfile.readline(8192).decode("latin-1")
            if line in ("\r\n", "\n", ""):
                break
            name, _, value = line.partition(":")
            if name.strip().lower() == "proxy-authorization":
                authorization = value.strip()
        with log_lock, open(PROXYLOG, "a") as log:
            log.write(request_line + "\t" + authorization + "\n")
        method, _, rest = request_line.partition(" ")
        target = rest.split(" ")[0]
        host, _, port = target.rpartition(":")
        if method != "CONNECT" or host not in ("127.0.0.1", "localhost"):
            self.wfile.write(b"HTTP/1.0 405 Only tunnels to loopback\r\n\r\n")
            return
        try:
            upstream = socket.create_connection(("127.0.0.1", int(port)))
        except OSError:
            self.wfile.write(b"HTTP/1.0 502 Bad Gateway\r\n\r\n")
            return
        self.wfile.write(b"HTTP/1.0 200 Connection established\r\n\r\n")
        self.wfile.flush()
        self.relay(self.connection, upstream)

    @staticmethod
    def relay(client, upstream):
        sockets = [client, upstream]
        try:
            while True:
                readable, _, _ = select.select(sockets, [], [], 120)
                if not readable:
                    return
                for s in readable:
                    data = s.recv(65536)
                    if not data:
                        return
                    (upstream if s is client else client).sendall(data)
        except OSError:
            pass
        finally:
            upstream.close()


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    servers = {
        "https": TlsWebServer(("127.0.0.1", 0), "server"),
        "wrong_host": TlsWebServer(("127.0.0.1", 0), "wrong-host"),
        "untrusted": TlsWebServer(("127.0.0.1", 0), "untrusted"),
        "http": WebServer(("127.0.0.1", 0), Handler),
        "proxy": ProxyServer(("127.0.0.1", 0), ProxyHandler),
    }
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({name: s.server_address[1] for name, s in servers.items()}), flush=True)
    # Ends when the test closes our standard input or stops us.
    sys.stdin.read()


if __name__ == "__main__":
    main()
