#!/usr/bin/env python3
"""The simulated device's configuration store as JSON, for the console's
before-and-after view of a request: a CGI of the demo's web server, beside
webcgi and never part of it. It runs the store tool's dump (nvrstore dump)
of the device root the server gives every CGI (NVR_ROOT) and reads nothing
from the client: GET or HEAD only, no parameters.

The demo names the store tool in NVR_CONSOLE_STORE_TOOL (for a cross
build, a script that starts it under its emulator)."""

import json
import os
import subprocess
import sys

TIMEOUT = 60


def answer(status, body, content_type="application/json"):
    out = sys.stdout.buffer
    out.write(("Status: %s\r\nContent-Type: %s\r\nCache-Control: no-store\r\n\r\n" % (status, content_type))
              .encode())
    if os.environ.get("REQUEST_METHOD", "GET").upper() != "HEAD":
        out.write(body)
    out.flush()


def error(status, text):
    answer(status, (json.dumps({"error": text}) + "\n").encode())
    return 0


def main():
    if os.environ.get("REQUEST_METHOD", "GET").upper() not in ("GET", "HEAD"):
        return error("405 Method Not Allowed", "the store is read here, never written")
    tool = os.environ.get("NVR_CONSOLE_STORE_TOOL", "")
    if not tool or not os.environ.get("NVR_ROOT"):
        return error("500 Internal Server Error", "the demo did not name the store tool and the device root")
    try:
        run = subprocess.run([tool, "dump"], capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    except (OSError, subprocess.TimeoutExpired) as e:
        return error("500 Internal Server Error", "the store tool did not run: %s" % e)
    if run.returncode != 0:
        return error("500 Internal Server Error", "the store tool failed (%d): %s"
                     % (run.returncode, run.stderr.decode(errors="replace").strip()))
    answer("200 OK", run.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
