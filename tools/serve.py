#!/usr/bin/env python3
"""Serves the browser version (make web's build-web/site) on loopback, as a
static host should: the copies compressed at build time (FILE.br, FILE.gz
beside FILE) to a browser that takes them, each file with its content type
(application/wasm lets the browser compile while it downloads), and cache
headers that let a browser keep what it has and only ask whether it changed.

usage: serve.py FOLDER [PORT]     PORT 8000 unless given; 0 takes a free one
"""
import email.utils
import errno
import http.server
import os
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".txt": "text/plain; charset=utf-8",
    ".wasm": "application/wasm",
    ".glyphs": "application/octet-stream",
    ".mp3": "audio/mpeg",
    ".wav": "audio/wav",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
}
# The browser's choice among these, best first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header allows."""
    out = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for p in params.split(";"):
            key, _, value = p.strip().partition("=")
            if key == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            out.add(name.strip().lower())
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # one connection for many files
    server_version = "gorimon-serve"
    root = "."

    def do_GET(self):
        self.send(with_body=True)

    def do_HEAD(self):
        self.send(with_body=False)

    def file_for(self, url_path):
        """The file a URL names, or None; nothing outside the folder."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(url_path).path)
        parts = [p for p in path.split("/") if p not in ("", ".")]
        if ".." in parts or any("\0" in p or os.sep in p for p in parts):
            return None
        file = os.path.join(self.root, *parts)
        if os.path.isdir(file):
            file = os.path.join(file, "index.html")
        return file if os.path.isfile(file) else None

    def send(self, with_body):
        file = self.file_for(self.path)
        if file is None:
            self.send_error(404, "Not found")
            return
        headers = {"Content-Type": TYPES.get(os.path.splitext(file)[1].lower(), "application/octet-stream"),
                   "Cache-Control": "no-cache"}  # kept, and checked for changes before use
        sent = file
        offered = [(name, file + suffix) for name, suffix in ENCODINGS if os.path.isfile(file + suffix)]
        if offered:
            headers["Vary"] = "Accept-Encoding"
            takes = accepted(self.headers.get("Accept-Encoding"))
            for name, compressed in offered:
                if name in takes:
                    headers["Content-Encoding"] = name
                    sent = compressed
                    break
        try:
            with open(sent, "rb") as f:
                st = os.fstat(f.fileno())
                tag = '"%x-%x-%s"' % (st.st_mtime_ns, st.st_size, headers.get("Content-Encoding", "identity"))
                headers["ETag"] = tag
                headers["Last-Modified"] = email.utils.formatdate(st.st_mtime, usegmt=True)
                if self.not_modified(tag, st.st_mtime):
                    self.send_response(304)
                    for k in ("ETag", "Last-Modified", "Cache-Control", "Vary"):
                        if k in headers:
                            self.send_header(k, headers[k])
                    self.end_headers()
                    return
                body = f.read() if with_body else b""
        except OSError:
            self.send_error(404, "Not found")
            return
        self.send_response(200)
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(st.st_size))
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def not_modified(self, tag, mtime):
        match = self.headers.get("If-None-Match")
        if match is not None:
            return tag in [t.strip() for t in match.split(",")] or match.strip() == "*"
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                return int(mtime) <= email.utils.parsedate_to_datetime(since).timestamp()
            except (TypeError, ValueError, OverflowError):
                return False
        return False


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    folder = argv[1]
    try:
        port = int(argv[2]) if len(argv) == 3 else 8000
        if not 0 <= port <= 65535:
            raise ValueError
    except ValueError:
        print(f"serve: the port must be a number from 0 to 65535, not '{argv[2]}'", file=sys.stderr)
        return 2
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print(f"serve: {folder} holds no index.html (make web builds the site)", file=sys.stderr)
        return 1
    Handler.root = os.path.abspath(folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print(f"serve: port {port} is taken (another server, or the game served already?); "
                  f"choose another, for example: make serve PORT={port + 1 if 0 < port < 65535 else 8001}",
                  file=sys.stderr)
        elif e.errno == errno.EACCES:
            print(f"serve: port {port} may only be used by root; choose one above 1023, for example: make serve PORT=8000",
                  file=sys.stderr)
        else:
            print(f"serve: cannot listen on 127.0.0.1:{port}: {e.strerror}", file=sys.stderr)
        return 1
    server.daemon_threads = True
    print(f"Serving {folder} on http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
