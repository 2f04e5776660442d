#!/usr/bin/env python3
"""A time-stamping server for tests: answers RFC 3161 requests posted over
HTTP with `openssl ts -reply`, or (mute) takes them and never answers.

    tsa_server.py STATE_DIR answer|mute|refuse
writes the port it listens on (127.0.0.1) to STATE_DIR/port."""
import http.server
import os
import subprocess
import sys
import tempfile
import threading

state, mode = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if mode == "mute":
            threading.Event().wait()  # holds the connection open, answers nothing
        if mode == "refuse":
            self.send_response(503)
            self.end_headers()
            return
        with tempfile.TemporaryDirectory(dir=state) as work:
            query = os.path.join(work, "q.tsq")
            reply = os.path.join(work, "r.tsr")
            with open(query, "wb") as f:
                f.write(body)
            done = subprocess.run(["openssl", "ts", "-reply", "-config", os.path.join(state, "tsa.cnf"),
                                   "-queryfile", query, "-out", reply], capture_output=True)
            if done.returncode != 0:
                sys.stderr.write(done.stderr.decode(errors="replace"))
                self.send_response(500)
                self.end_headers()
                return
            with open(reply, "rb") as f:
                data = f.read()
        with open(os.path.join(state, "requests"), "a") as log:
            log.write("answered\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(os.path.join(state, "port.part"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(state, "port.part"), os.path.join(state, "port"))
server.serve_forever()
