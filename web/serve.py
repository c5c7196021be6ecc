#!/usr/bin/env python3
"""Serves the web build on loopback, with the high-score server behind the same origin.

    serve.py SITE_DIR --scores HOST:PORT [--listen HOST:PORT]

Files come from SITE_DIR; requests under /php/ go on to the score server, so the page reaches it
without crossing origins."""
import argparse
import http.server
import sys
import urllib.error
import urllib.request


def handler_for(site, scores):
    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                          ".wasm": "application/wasm", ".data": "application/octet-stream",
                          ".js": "text/javascript"}

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=site, **kwargs)

        def end_headers(self):
            # A new build is picked up at the next reload.
            self.send_header("Cache-Control", "no-cache")
            super().end_headers()

        def log_message(self, fmt, *args):
            sys.stderr.write("serve: " + (fmt % args) + "\n")

        def forward(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else None
            request = urllib.request.Request("http://" + scores + self.path, data=body, method=self.command)
            if self.headers.get("Content-Type"):
                request.add_header("Content-Type", self.headers["Content-Type"])
            try:
                with urllib.request.urlopen(request, timeout=15) as answer:
                    status, payload, kind = answer.status, answer.read(), answer.headers.get("Content-Type")
            except urllib.error.HTTPError as error:
                status, payload, kind = error.code, error.read(), error.headers.get("Content-Type")
            except OSError as error:
                status, payload, kind = 502, ("score server unreachable: %s\n" % error).encode(), "text/plain"
            self.send_response(status)
            self.send_header("Content-Type", kind or "text/plain")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

        def do_GET(self):
            if self.path.startswith("/php/"):
                return self.forward()
            return super().do_GET()

        def do_POST(self):
            if self.path.startswith("/php/"):
                return self.forward()
            self.send_error(405)

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--scores", required=True, help="the score server's HOST:PORT")
    parser.add_argument("--listen", default="127.0.0.1:8080", help="HOST:PORT (default 127.0.0.1:8080; port 0 picks one)")
    args = parser.parse_args()
    host, _, port = args.listen.rpartition(":")
    server = http.server.ThreadingHTTPServer((host, int(port)), handler_for(args.site, args.scores))
    print("serving http://%s:%d/" % server.server_address[:2], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
