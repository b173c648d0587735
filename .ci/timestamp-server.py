#!/usr/bin/env python3
"""A timestamp authority for CI, on 127.0.0.1: each POSTed RFC 3161 request is answered by
`openssl ts -reply` with the TSA's certificate and key. It writes the port it listens on to
PORT_FILE once it is ready, and serves until it is stopped.

  .ci/timestamp-server.py PORT_FILE CONFIG SIGNER KEY CHAIN
"""

import http.server
import pathlib
import subprocess
import sys
import tempfile

port_file, config, signer, key, chain = sys.argv[1:]


class Responder(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with tempfile.TemporaryDirectory() as folder:
            request = pathlib.Path(folder, "request.tsq")
            reply = pathlib.Path(folder, "reply.tsr")
            request.write_bytes(query)
            done = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config, "-queryfile", str(request),
                 "-signer", signer, "-inkey", key, "-chain", chain, "-out", str(reply)],
                capture_output=True)
            if done.returncode != 0:
                self.send_error(500, done.stderr.decode(errors="replace")[:200])
                return
            body = reply.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.HTTPServer(("127.0.0.1", 0), Responder)
pathlib.Path(port_file).write_text(f"{server.server_address[1]}\n")
server.serve_forever()
