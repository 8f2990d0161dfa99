#!/usr/bin/python3
"""Serves a built page folder on 127.0.0.1 with the headers a host should
send: the content types, the same Content-Security-Policy the page carries
(plus what only a header can say), and revalidation of every file."""
import functools
import http.server
import sys

Policy = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; object-src 'none'; media-src 'none'; "
          "frame-src 'none'; child-src 'none'; worker-src 'self'; base-uri 'none'; form-action 'none'; "
          "frame-ancestors 'none'")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript", ".wasm": "application/wasm", ".woff2": "font/woff2",
        ".webmanifest": "application/manifest+json", ".png": "image/png", ".css": "text/css",
        ".html": "text/html; charset=utf-8", ".txt": "text/plain; charset=utf-8",
    }

    def end_headers(self):
        self.send_header("Content-Security-Policy", Policy)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that leaves before a file is sent whole is no fault here.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def make_server(folder, port=0):
    handler = functools.partial(Handler, directory=str(folder))
    return Server(("127.0.0.1", port), handler)


if __name__ == "__main__":
    server = make_server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 8024)
    print(f"ＺＵＭＵ を探せ！: http://127.0.0.1:{server.server_address[1]}/  (Ctrl+C ends)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
