#!/usr/bin/env python3
"""Serves the browser build's page folder on this machine only (127.0.0.1).

    python3 tools/web_serve.py [--port N] [--root build/web/site]

Only files inside the root folder are served: a path that leaves it (through "..", an encoded
separator or a symbolic link) is refused with 404, and nothing is listed. A file with a
precompressed ".gz" copy next to it is sent compressed to browsers that accept gzip. Prints
"serving http://127.0.0.1:PORT/" once it listens; --port 0 picks a free port.
"""
import argparse
import http.server
import os
import posixpath
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".gz": "application/gzip",
    ".png": "image/png",
    ".json": "application/json",
}


class PageHandler(http.server.BaseHTTPRequestHandler):
    root = ""  # the served folder, an absolute real path
    server_version = "TrickshotPage/1"

    def log_message(self, format, *args):  # one line per request on standard error, as usual
        sys.stderr.write("web-serve: %s\n" % (format % args))

    def resolve(self):
        """The real path of the requested file inside the root, or None."""
        path = urllib.parse.urlsplit(self.path).path
        if not path.startswith("/"):
            return None
        path = urllib.parse.unquote(path)
        if "\0" in path or "\\" in path:
            return None
        if path.endswith("/"):
            path += "index.html"
        parts = [p for p in path.split("/") if p]
        if any(p in (".", "..") for p in parts):
            return None
        full = os.path.realpath(os.path.join(self.root, *parts))
        if full != self.root and not full.startswith(self.root + os.sep):
            return None  # a link pointing out of the folder
        return full if os.path.isfile(full) else None

    def do_GET(self):
        self.send_file(head=False)

    def do_HEAD(self):
        self.send_file(head=True)

    def send_file(self, head):
        full = self.resolve()
        if full is None:
            self.send_error(404, "Not found")
            return
        extension = posixpath.splitext(full)[1]
        send = full
        encoding = None
        accepts = self.headers.get("Accept-Encoding", "")
        if extension != ".gz" and "gzip" in accepts and os.path.isfile(full + ".gz"):
            send, encoding = full + ".gz", "gzip"
        try:
            with open(send, "rb") as f:
                body = f.read()
        except OSError:
            self.send_error(404, "Not found")
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(extension, "application/octet-stream"))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        # A rebuilt page is picked up on the next load.
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if not head:
            self.wfile.write(body)


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Serve the browser build on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=8026)
    parser.add_argument("--root", default=os.path.join(here, "..", "build", "web", "site"))
    args = parser.parse_args(argv)
    root = os.path.realpath(args.root)
    if not os.path.isfile(os.path.join(root, "index.html")):
        print("web-serve: %s has no index.html; build the page first (bash tools/web.sh)" % root, file=sys.stderr)
        return 1
    handler = type("Handler", (PageHandler,), {"root": root})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    print("serving http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
