#!/usr/bin/env python3
"""A stand-in for the maker's web service on this computer, for trying the laser checks by hand.

Start it, then Kestrelcut with the base address pointed at it:

    python3 tools/fake-web-service.py --port 8765 &
    KESTRELCUT_SERVICE_URL=http://127.0.0.1:8765/ build/release/app/ui/kestrelcut

It answers the laser list, the check's report and status, the installation count, the laser
reports, the app configuration and the photo page with plausible JSON, and keeps the checks it
was sent in memory. A check is approved at its N-th status request (--approve-after), so that
the thank-you can be seen. --fail makes every answer that HTTP status with a body that is not
JSON; --delay holds every answer that many seconds (a slow service, to close a sheet while it
waits). It serves plain http on the loopback address only and is never shipped.
"""

import argparse
import json
import secrets
import select
import socket
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

LASERS = {
    "lasers": [
        {"slug": "quorvane-v3", "brand": "Quorvane", "model": "V3", "bedWidth": 150, "bedHeight": 200},
        {"slug": "sculpfun-s9", "brand": "Sculpfun", "model": "S9", "bedWidth": 410, "bedHeight": 420},
        {"slug": "ortur-lm3", "brand": "Ortur", "model": "Laser Master 3", "bedWidth": 400, "bedHeight": 400},
    ],
    "brands": ["Quorvane", "Sculpfun", "Ortur", "Creality", "AlgoLaser", "Atomstack", "Two Trees", "Other"],
}


class Service:
    def __init__(self, approve_after, fail, delay):
        self.approve_after = approve_after
        self.fail = fail
        self.delay = delay
        self.checks = {}


def make_handler(service):
    class Handler(BaseHTTPRequestHandler):
        server_version = "FakeKestrelcutService/1"

        def log_message(self, format, *args):
            # Method and path only: bodies carry e-mail addresses, photos and access keys.
            sys.stderr.write("%s %s -> %s\n" % (self.command, self.path.split("?")[0], args[1] if len(args) > 1 else ""))

        def reply(self, status, payload, content_type="application/json"):
            body = payload if isinstance(payload, bytes) else json.dumps(payload).encode()
            if service.delay:
                time.sleep(service.delay)
            if self.client_gone():
                sys.stderr.write("%s %s: the client closed the connection\n" % (self.command, self.path.split("?")[0]))
                return
            self.send_answer(status, body, content_type)

        def client_gone(self):
            readable, _, _ = select.select([self.connection], [], [], 0)
            if not readable:
                return False
            try:
                return self.connection.recv(1, socket.MSG_PEEK) == b""
            except OSError:
                return True

        def send_answer(self, status, body, content_type):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def body(self):
            length = int(self.headers.get("Content-Length") or 0)
            try:
                return json.loads(self.rfile.read(length) or b"null")
            except ValueError:
                return None

        def do_GET(self):
            if service.fail:
                return self.reply(service.fail, b"Internal error", "text/plain")
            url = urlparse(self.path)
            if url.path == "/api/lasers":
                return self.reply(200, LASERS)
            if url.path == "/api/app-config":
                return self.reply(200, {})
            if url.path == "/photo":
                code = parse_qs(url.query).get("code", [""])[0]
                page = "<html><body><h1>Photo for check code %s</h1></body></html>" % code.replace("<", "")
                return self.reply(200, page.encode(), "text/html")
            self.reply(404, {"ok": False, "message": "Not found"})

        def do_POST(self):
            request = self.body()
            if service.fail:
                return self.reply(service.fail, b"Internal error", "text/plain")
            path = urlparse(self.path).path
            if path in ("/api/installed", "/api/laser-seen"):
                return self.reply(200, {})
            if path == "/api/tester/report":
                return self.report(request)
            if path == "/api/tester/status":
                return self.status(request)
            self.reply(404, {"ok": False, "message": "Not found"})

        def report(self, request):
            if not isinstance(request, dict) or not isinstance(request.get("laser"), dict):
                return self.reply(400, {"ok": False, "message": "That report was not complete."})
            if not request["laser"].get("model"):
                return self.reply(400, {"ok": False, "message": "Which model is it?"})
            check_id = "chk-" + secrets.token_hex(3)
            has_photo = isinstance(request.get("photo"), str) and request["photo"].startswith("data:image/jpeg;base64,")
            check = {
                "key": secrets.token_urlsafe(16),
                "status": "waiting" if has_photo else "needs_photo",
                "photoCode": None if has_photo else secrets.token_hex(4).upper(),
                "asked": 0,
            }
            service.checks[check_id] = check
            answer = {"ok": True, "id": check_id, "key": check["key"]}
            if check["photoCode"]:
                answer["photoCode"] = check["photoCode"]
            self.reply(200, answer)

        def status(self, request):
            if not isinstance(request, dict):
                return self.reply(400, {"ok": False})
            check = service.checks.get(request.get("id"))
            if check is None or check["key"] != request.get("key"):
                return self.reply(200, {"ok": False, "message": "Unknown check."})
            check["asked"] += 1
            if service.approve_after and check["asked"] >= service.approve_after:
                check["status"], check["photoCode"] = "approved", None
            answer = {"ok": True, "status": check["status"]}
            if check["photoCode"]:
                answer["photoCode"] = check["photoCode"]
            self.reply(200, answer)

    return Handler


def main():
    options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    options.add_argument("--port", type=int, default=8765)
    options.add_argument("--approve-after", type=int, default=0, metavar="N",
                         help="approve a check at its N-th status request (0: never)")
    options.add_argument("--fail", type=int, default=0, metavar="STATUS",
                         help="answer every request with this HTTP status and a body that is not JSON")
    options.add_argument("--delay", type=float, default=0, metavar="SECONDS",
                         help="hold every answer this long")
    arguments = options.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), make_handler(Service(arguments.approve_after, arguments.fail, arguments.delay)))
    sys.stderr.write("Fake web service on http://127.0.0.1:%d/\n" % server.server_address[1])
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
