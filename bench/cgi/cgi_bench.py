#!/usr/bin/env python3
"""Per-request cost of webcgi as a whole process, against a minimal static C
CGI program, in the same run: median and 90th-percentile wall time and peak
memory over many runs, and the ratios.

    bench/cgi/cgi_bench.py [--build build] [--runs 400]

Run from the repository root after a release build. The device root is a
fresh folder with a factory-default store, so requests that read the store
pay for what a device's request pays for."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def measure(launcher, program, env, runs, body=b""):
    """Runs the program through the C launcher; returns median and p90 wall
    time and the median peak memory of the runs."""
    with tempfile.NamedTemporaryFile() as f:
        f.write(body)
        f.flush()
        subprocess.run([launcher, "10", program, f.name], env=env, check=True,
                       stdout=subprocess.DEVNULL)  # warm the page cache
        out = subprocess.run([launcher, str(runs), program, f.name], env=env, check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    times, rss = [], []
    for line in out.split("\n"):
        if line:
            t, m = line.split()
            times.append(int(t))
            rss.append(int(m))
    times.sort()
    return {"median": statistics.median(times), "p90": times[int(len(times) * 0.9) - 1],
            "rss": statistics.median(rss)}


def answers(program, env):
    return subprocess.run([program], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE).stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=400)
    args = ap.parse_args()
    webcgi = os.path.abspath(os.path.join(args.build, "bin", "webcgi"))
    minimal = os.path.abspath(os.path.join(args.build, "bench", "minimal_cgi"))
    launcher = os.path.abspath(os.path.join(args.build, "bench", "cgi_runs"))
    store_tool = os.path.abspath(os.path.join(args.build, "bin", "nvrstore"))
    for p in (webcgi, minimal, launcher):
        if not os.access(p, os.X_OK):
            raise SystemExit(f"missing {p}: build first (cmake --build {args.build})")

    root = tempfile.mkdtemp(prefix="nvrbench.")
    try:
        for d in ("tmp", "dev/shm", "mnt/nand/app", "mnt/nand2", "var/run"):
            os.makedirs(os.path.join(root, d), exist_ok=True)
        base_env = {"NVR_ROOT": root, "PATH": "/usr/bin:/bin", "GATEWAY_INTERFACE": "CGI/1.1",
                    "REMOTE_ADDR": "127.0.0.1", "HTTP_COOKIE": "userName=admin"}
        if os.access(store_tool, os.X_OK):
            subprocess.run([store_tool, "init"], env=base_env, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cases = [
            ("minimal C CGI", minimal, {"REQUEST_METHOD": "GET", "PATH_INFO": "/x"}, b""),
            ("webcgi, unknown name", webcgi, {"REQUEST_METHOD": "GET", "PATH_INFO": "/nosuch"}, b""),
            ("webcgi, POST body", webcgi,
             {"REQUEST_METHOD": "POST", "PATH_INFO": "/nosuch", "CONTENT_TYPE": "application/json",
              "CONTENT_LENGTH": "17"}, b'{"a":1,"b":"cde"}'),
            ("webcgi, /6070 user list (store + JSON)", webcgi,
             {"REQUEST_METHOD": "GET", "PATH_INFO": "/6070"}, b""),
        ]
        rows = []
        for label, prog, extra, body in cases:
            env = dict(base_env)
            env.update(extra)
            res = measure(launcher, prog, env, args.runs, body)
            if prog == webcgi and extra["PATH_INFO"] == "/6070" and not answers(prog, env):
                label += " [not registered in this build]"
            rows.append((label, res))
        base = rows[0][1]
        print(f"{'request':44} {'median us':>10} {'p90 us':>10} {'peak KiB':>9} {'time x':>7} {'mem x':>6}")
        for label, r in rows:
            print(f"{label:44} {r['median']:10.0f} {r['p90']:10.0f} {r['rss']:9.0f} "
                  f"{r['median'] / base['median']:7.2f} {r['rss'] / base['rss']:6.2f}")
        size = os.path.getsize(webcgi)
        stripped = os.path.join(root, "webcgi.stripped")
        if shutil.which("strip"):
            subprocess.run(["strip", "-o", stripped, webcgi], check=True)
            print(f"\nwebcgi size: {size} bytes, stripped {os.path.getsize(stripped)} bytes")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
