#!/usr/bin/env python3
"""Per-request cost of webcgi as a whole process, against a minimal static C
CGI program, in the same run: median and 90th-percentile wall time and peak
memory over many runs, and the ratios.

    bench/cgi/cgi_bench.py [--build build] [--runs 400] [--armhf-build build-armhf]

Run from the repository root after a release build; with a cross build
(README, "Building for the device") the armhf program's size is shown too. The device root is a
fresh folder with a factory-default store, so requests that read the store
pay for what a device's request pays for."""

import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def measure(launcher, program, env, runs, body=b"", baseline=None):
    """Runs the program through the C launcher; returns median and p90 wall
    time, the median peak memory and the largest peak of the runs. With a
    baseline program, every run is paired with a baseline run just before
    it, and "paired" is the median of the pairs' time ratios."""
    with tempfile.NamedTemporaryFile() as f:
        f.write(body)
        f.flush()
        subprocess.run([launcher, "10", program, f.name], env=env, check=True,
                       stdout=subprocess.DEVNULL)  # warm the page cache
        cmd = [launcher, str(runs), program, f.name] + ([baseline] if baseline else [])
        out = subprocess.run(cmd, env=env, check=True, stdout=subprocess.PIPE, text=True).stdout
    times, rss, ratios = [], [], []
    for line in out.split("\n"):
        if line:
            fields = [int(x) for x in line.split()]
            times.append(fields[0])
            rss.append(fields[1])
            if len(fields) > 2 and fields[2] > 0:
                ratios.append(fields[0] / fields[2])
    times.sort()
    return {"median": statistics.median(times), "p90": times[int(len(times) * 0.9) - 1],
            "rss": statistics.median(rss), "rss_max": max(rss),
            "paired": statistics.median(ratios) if ratios else None}


def is_static(program):
    """True when the ELF file asks for no program interpreter (nothing is
    loaded at start)."""
    with open(program, "rb") as f:
        head = f.read(64)
        if head[:4] != b"\x7fELF":
            return False
        wide = head[4] == 2
        order = "little" if head[5] == 1 else "big"
        get = lambda at, n: int.from_bytes(head[at:at + n], order)
        phoff, phentsize, phnum = ((get(32, 8), get(54, 2), get(56, 2)) if wide
                                   else (get(28, 4), get(42, 2), get(44, 2)))
        f.seek(phoff)
        table = f.read(phentsize * phnum)
    return all(int.from_bytes(table[i * phentsize:i * phentsize + 4], order) != 3  # PT_INTERP
               for i in range(phnum))


def answers(program, env):
    return subprocess.run([program], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE).stdout


def wrk_path():
    path = shutil.which("wrk")
    if not path and os.geteuid() == 0:
        subprocess.run(["apt-get", "install", "-y", "-qq", "wrk"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        path = shutil.which("wrk")
    return path


def http_table(root, base_env, webcgi, minimal, seconds):
    """Requests per second through lighttpd, 2 and 8 clients, for the same
    two programs and the store-reading request."""
    lighttpd = shutil.which("lighttpd") or "/usr/sbin/lighttpd"
    wrk = wrk_path()
    if not os.access(lighttpd, os.X_OK) or not wrk:
        print("\n(lighttpd or wrk missing: HTTP table skipped)")
        return
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    www = os.path.join(root, "www")
    os.makedirs(www, exist_ok=True)
    conf = os.path.join(root, "lighttpd.conf")
    with open(conf, "w") as f:
        f.write(f"""server.modules = ("mod_alias", "mod_cgi", "mod_setenv")
server.bind = "127.0.0.1"
server.port = {port}
server.document-root = "{www}"
server.errorlog = "{root}/lighttpd-error.log"
setenv.add-environment = ("NVR_ROOT" => "{root}", "PATH" => "/usr/bin:/bin")
alias.url = ("/cgi-bin/webcgi" => "{webcgi}", "/cgi-bin/minimal" => "{minimal}")
$HTTP["url"] =~ "^/cgi-bin/" {{ cgi.assign = ("" => "") }}
""")
    server = subprocess.Popen([lighttpd, "-D", "-f", conf])
    try:
        for _ in range(100):
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1):
                    break
            except OSError:
                time.sleep(0.05)
        targets = [("minimal C CGI", "/cgi-bin/minimal/x"),
                   ("webcgi /6070 (store + JSON)", "/cgi-bin/webcgi/6070")]
        results = {}
        for label, path in targets:
            for clients in (2, 8):
                out = subprocess.run([wrk, f"-t{clients}", f"-c{clients}", f"-d{seconds}s",
                                      f"http://127.0.0.1:{port}{path}"],
                                     stdout=subprocess.PIPE, text=True).stdout
                rps = 0.0
                for line in out.splitlines():
                    if line.startswith("Requests/sec:"):
                        rps = float(line.split()[1])
                results[(label, clients)] = rps
        print(f"\n{'through lighttpd':44} {'2 clients':>10} {'8 clients':>10}  (requests/s)")
        for label, _ in targets:
            print(f"{label:44} {results[(label, 2)]:10.0f} {results[(label, 8)]:10.0f}")
    finally:
        server.terminate()
        server.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=400)
    ap.add_argument("--seconds", type=int, default=5, help="length of each HTTP load run")
    ap.add_argument("--armhf-build", default="build-armhf" if os.path.isdir("build-armhf") else None,
                    help="cross build whose webcgi size is shown too")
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
            res = measure(launcher, prog, env, args.runs, body, None if prog == minimal else minimal)
            if prog == webcgi and extra["PATH_INFO"] == "/6070" and not answers(prog, env):
                label += " [not registered in this build]"
            rows.append((label, res))
        base = rows[0][1]
        print(f"{'request':44} {'median us':>10} {'p90 us':>10} {'peak KiB':>9} {'max KiB':>8} "
              f"{'time x':>7} {'paired x':>8} {'mem x':>6}")
        for label, r in rows:
            paired = f"{r['paired']:8.2f}" if r["paired"] is not None else f"{'':8}"
            print(f"{label:44} {r['median']:10.0f} {r['p90']:10.0f} {r['rss']:9.0f} {r['rss_max']:8.0f} "
                  f"{r['median'] / base['median']:7.2f} {paired} {r['rss'] / base['rss']:6.2f}")
        print("(paired x: median over runs of webcgi's time / the minimal program's time just before)")
        http_table(root, base_env, webcgi, minimal, args.seconds)
        print()
        sizes = [("x86-64", webcgi, "strip")]
        if args.armhf_build:
            sizes.append(("armhf", os.path.abspath(os.path.join(args.armhf_build, "bin", "webcgi")),
                          "arm-linux-gnueabihf-strip"))
        for arch, program, strip in sizes:
            if not os.access(program, os.R_OK) or not shutil.which(strip):
                print(f"webcgi {arch}: {program} or {strip} missing")
                continue
            stripped = os.path.join(root, "webcgi." + arch)
            subprocess.run([strip, "-o", stripped, program], check=True)
            print(f"webcgi {arch}: {os.path.getsize(program)} bytes, stripped {os.path.getsize(stripped)} "
                  f"bytes, {'static' if is_static(program) else 'dynamic (loads shared libraries)'}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
