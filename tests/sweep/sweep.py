#!/usr/bin/env python3
"""The hostile-input sweep: every registered request run through the real
webcgi with hostile parameter texts, module by module, each module in a
fresh copy of a prepared device root with the core daemon simulator
answering as usual.

Inputs: tests/sweep/hostile.json (the raw texts, the mutation rules, the
examples the catalogue lacks, and the cases kept from faults found). The
cases are expanded from the request catalogue (tools/console/catalog.py):
each request's example with every integer, text and array member mutated.

A case fails when webcgi ends by a signal, reports a sanitizer error, or
outlives its time limit (a failure exit status is how intake ends a broken
upload). After each module: nothing left in the device root's /tmp but the
state hostile.json names, nothing created beside the root,
every store file passes SQLite's integrity check, and no text of the
sweep names a file of the root outside its /tmp. After the run:
nothing created in the machine's /tmp, /var/tmp and /dev/shm (the sweep
runs in private mount and network namespaces where it may, with those
folders empty; otherwise it looks for the names of its own texts there).

    sweep.py --source DIR --build DIR [--jobs N] [--only REGEX] [--keep]
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SANITIZER_MARKS = ("runtime error", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")
# Folders of the machine a fault could write to without the device root.
OUTSIDE = ("/tmp", "/var/tmp", "/dev/shm")
COOKIE = "lang=en; userName=admin; sessionId=5"
# The folders a device root has (as scripts/demo makes them).
ROOT_DIRS = ("tmp", "dev/shm", "mnt/nand/app", "mnt/nand2", "var/run", "opt/app/www/webfile/json", "proc/net",
             "opt/app/trans")
# Commands whose effect would reach outside the root, beside tools/devtools.
STUBS = ("reboot", "sync", "qxchip_update", "poweroff", "halt")


class Case:
    __slots__ = ("request", "label", "method", "query", "content_type", "body", "content_length")

    def __init__(self, request, label, body=b"", method="POST", query="", content_type="application/json",
                 content_length=None):
        self.request = request
        self.label = label
        self.method = method
        self.query = query
        self.content_type = content_type
        self.body = body if isinstance(body, bytes) else body.encode("utf-8", "surrogatepass")
        self.content_length = content_length

    def describe(self):
        body = self.body[:160].decode("utf-8", "backslashreplace")
        more = "... (%d bytes)" % len(self.body) if len(self.body) > 160 else ""
        query = (" query %r" % self.query[:120]) if self.query else ""
        return "%s %s [%s]%s body %r%s" % (self.method, self.request, self.label, query, body, more)


# ------------------------------------------------------------------ inputs

def load_catalog(source):
    sys.path.insert(0, os.path.join(source, "tools", "console"))
    import catalog  # noqa: E402  (the catalogue tool of the same tree)
    return catalog.build(source)


def registered_names(source):
    path = os.path.join(source, "tests", "frontend", "registered_names.txt")
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def coverage_problems(names, catalog, data):
    """Every registered name needs something to sweep: an example (the
    catalogue's or the data file's), or the catalogue's word that it reads
    no parameter text."""
    by_name = {r["name"]: r for r in catalog["requests"]}
    problems = []
    for name in names:
        r = by_name.get(name)
        extra = data["requests"].get(name, {})
        if r is None:
            problems.append("%s is registered but the catalogue does not list it" % name)
        elif r["param"] == "upload":
            if "upload" not in extra:
                problems.append("%s takes an upload but hostile.json gives it no upload to vary" % name)
        elif r["param"] != "none" and r["example"] is None and "example" not in extra:
            problems.append("%s has no example: give one in modules/%s/requests.json or in hostile.json"
                            % (name, r["moduleName"]))
    listed = [n for section in ("requests", "cases", "first", "tmp_state") for n in data[section] if n != "about"]
    for name in listed:
        if name not in by_name:
            problems.append("hostile.json names %s, which no module registers" % name)
    return problems


def raw_texts(data):
    return [(r["label"], r["text"]) for r in data["raw"]]


def text_variants(data):
    return [("text of %d characters" % data["long_text"], "sweep" + "x" * (data["long_text"] - 5))] + \
        [("text %r" % t, t) for t in data["texts"]]


def leaves(value, path=()):
    """(path, value) of every member worth varying: scalars, and arrays
    (whose first element is walked into; the others are alike)."""
    if isinstance(value, dict):
        for k, v in value.items():
            yield from leaves(v, path + (k,))
    elif isinstance(value, list):
        yield path, value
        if value:
            yield from leaves(value[0], path + (0,))
    else:
        yield path, value


def replaced(doc, path, new):
    if not path:
        return new
    head, rest = path[0], path[1:]
    if isinstance(doc, dict):
        out = dict(doc)
        out[head] = replaced(doc[head], rest, new)
        return out
    out = list(doc)
    out[head] = replaced(doc[head], rest, new)
    return out


def dumps(doc):
    return json.dumps(doc, ensure_ascii=False, separators=(",", ":"))


def long_array(data, doc, path, first):
    """An array far longer than a request takes, within the intake's limit:
    copies of its first element, or of empty ones when those are too big."""
    rule = data["long_array"]
    room = rule["bytes"] - len(dumps(doc))
    for element in ([first] if first is not None else []) + [{} if isinstance(first, dict) else 1]:
        n = min(rule["max"], room // (len(dumps(element)) + 1))
        if n >= rule["min"]:
            return replaced(doc, path, [element] * n)
    return replaced(doc, path, [1] * rule["min"])


def json_mutations(data, example):
    """(label, text) of the example with one member changed at a time."""
    try:
        doc = json.loads(example)
    except ValueError:
        return [("example as given", example)]
    out = [("example", example)]
    texts = text_variants(data)
    for path, value in leaves(doc):
        where = "/".join(str(p) for p in path) or "(whole)"
        if isinstance(value, bool) or value is None:
            continue
        if isinstance(value, (int, float)):
            for n in data["integers"]:
                out.append(("%s = %d" % (where, n), dumps(replaced(doc, path, n))))
        elif isinstance(value, str):
            for label, t in texts:
                out.append(("%s = %s" % (where, label), dumps(replaced(doc, path, t))))
        elif isinstance(value, list):
            for n in data["non_arrays"]:
                out.append(("%s = %s" % (where, dumps(n)), dumps(replaced(doc, path, n))))
            out.append(("%s far too long" % where, dumps(long_array(data, doc, path, value[0] if value else None))))
    if isinstance(doc, dict):
        big = data["oversize"]["body"]
        out.append(("body past the intake's limit", dumps(dict({"pad": "x" * big}, **doc))))
    return out


def query_mutations(data, example):
    """(label, query text) with each value of the query changed in turn; a
    query without '=' is one value."""
    parts = example.split("&") if example else [""]
    out = [("example", example)]
    texts = [(label, urllib.parse.quote(t, safe="")) for label, t in text_variants(data)]
    ints = [(str(n), str(n)) for n in data["integers"]]
    for i, part in enumerate(parts):
        key, eq, value = part.partition("=") if "=" in part else ("", "", part)
        variants = ints if re.fullmatch(r"-?\d+", urllib.parse.unquote(value) or "x") else texts + ints[:1]
        for label, v in variants:
            new = list(parts)
            new[i] = key + eq + v
            out.append(("%s = %s" % (key or "query", label), "&".join(new)))
    out.append(("query past the intake's limit", example + "&" + "q" * data["oversize"]["query"]))
    return out


def multipart(boundary, filename, payload, field="file"):
    return (b"--" + boundary + b"\r\nContent-Disposition: form-data; name=\"" + field.encode() +
            b"\"; filename=\"" + filename + b"\"\r\nContent-Type: application/octet-stream\r\n\r\n" + payload +
            b"\r\n--" + boundary + b"--\r\n")


def upload_cases(data, name, extra):
    up = extra["upload"]
    query = extra.get("query", "")
    payload = up["data"].encode()
    ctype = "multipart/form-data; boundary=sweepB"
    out = []
    names = [("file name as given", up["file"])] + [("file name %s" % label, t) for label, t in text_variants(data)]
    for label, fname in names:
        raw = fname.encode("utf-8", "surrogatepass").replace(b"\x00", b"%00")
        out.append(Case(name, label, multipart(b"sweepB", raw, payload), query=query, content_type=ctype))
    out.append(Case(name, "file past the intake's limit",
                    multipart(b"sweepB", up["file"].encode(), b"s" * data["oversize"]["upload"]),
                    query=query, content_type=ctype))
    body = multipart(b"sweepB", up["file"].encode(), payload)
    out.append(Case(name, "length longer than the body", body, query=query, content_type=ctype,
                    content_length=len(body) + 4096))
    out.append(Case(name, "body cut in the part", body[:len(body) // 2], query=query, content_type=ctype))
    out.append(Case(name, "no boundary", body, query=query, content_type="multipart/form-data"))
    for label, q in query_mutations(data, query)[1:]:
        out.append(Case(name, "query " + label, body, query=q, content_type=ctype))
    for label, text in raw_texts(data):
        out.append(Case(name, label, text, query=query, content_type=ctype))
    return out


def expand(catalog, data, only=None):
    """Every case of every request, grouped by module in catalogue order."""
    modules = []
    for m in catalog["modules"]:
        cases = []
        for name in m["requests"]:
            if only and not re.search(only, name):
                continue
            r = next(r for r in catalog["requests"] if r["name"] == name)
            extra = data["requests"].get(name, {})
            example = extra.get("example", r["example"])
            if r["param"] == "upload":
                cases += upload_cases(data, name, extra)
            elif r["param"] == "query":
                for label, q in query_mutations(data, example or ""):
                    cases.append(Case(name, label, method="GET", query=q, content_type=""))
                for label, text in raw_texts(data):
                    cases.append(Case(name, "query " + label, method="GET",
                                      query=urllib.parse.quote(text, safe="=&"), content_type=""))
            elif r["param"] == "json" and example is not None:
                for label, text in json_mutations(data, example):
                    cases.append(Case(name, label, text))
            if r["param"] in ("json", "none"):
                for label, text in raw_texts(data):
                    cases.append(Case(name, label, text))
                if r["param"] == "none":
                    cases.append(Case(name, "body past the intake's limit", "x" * data["oversize"]["body"]))
            for c in data["cases"].get(name, []):
                cases.append(Case(name, "kept: " + c["label"], c["text"], method=c.get("method", "POST"),
                                  query=c.get("query", ""),
                                  content_type=c.get("content_type", "application/json")))
        if cases:
            modules.append((m["name"], cases))
    return modules


# -------------------------------------------------------------- the device

class Build:
    def __init__(self, build):
        self.bin = os.path.join(build, "bin")
        emulator = os.path.join(build, "emulator")
        self.emu = open(emulator).read().split() if os.path.exists(emulator) else []

    def command(self, program, *args):
        return self.emu + [os.path.join(self.bin, program)] + list(args)


def prepare_template(source, build, work):
    """A device root with a factory-default store, as scripts/demo makes
    it, and the PATH its programs get."""
    tpl = os.path.join(work, "template")
    for d in ROOT_DIRS:
        os.makedirs(os.path.join(tpl, d), exist_ok=True)
    os.chmod(os.path.join(tpl, "tmp"), 0o1777)
    env = dict(os.environ, NVR_ROOT=tpl)
    subprocess.run(build.command("nvrstore", "init"), env=env, check=True, stdout=subprocess.DEVNULL)
    trans = os.path.join(source, "data", "trans")
    for f in os.listdir(trans):
        shutil.copy(os.path.join(trans, f), os.path.join(tpl, "opt", "app", "trans"))
    open(os.path.join(tpl, "tmp", "qxcore"), "w").close()
    bindir = os.path.join(work, "bin")
    os.makedirs(bindir, exist_ok=True)
    with open(os.path.join(bindir, "qxprofile"), "w") as f:
        f.write("#!/bin/sh\nexec %s \"$@\"\n" % " ".join(build.command("qxprofile")))
    for stub in STUBS:
        with open(os.path.join(bindir, stub), "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
    for f in os.listdir(bindir):
        os.chmod(os.path.join(bindir, f), 0o755)
    path = "%s:%s:/usr/bin:/bin" % (bindir, os.path.join(source, "tools", "devtools"))
    return tpl, path


def files_under(top):
    out = set()
    for dirpath, dirnames, filenames in os.walk(top):
        for n in dirnames + filenames:
            out.add(os.path.relpath(os.path.join(dirpath, n), top))
    return out


class Simulator:
    """coresim on a device root; its standard error is kept to be scanned."""

    def __init__(self, build, root, log):
        self.proc = subprocess.Popen(build.command("coresim", "--root", root, "--log", log),
                                     env=dict(os.environ, NVR_ROOT=root), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        self.err = []
        # It says so on standard error once it listens.
        for line in self.proc.stderr:
            self.err.append(line.decode(errors="replace"))
            if "listening on" in self.err[-1]:
                break
        else:
            raise RuntimeError("coresim did not start:\n" + "".join(self.err))
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()

    def _drain(self):
        for line in self.proc.stderr:
            self.err.append(line.decode(errors="replace"))

    def stop(self):
        """Stops it; its exit and its reports are the module's too."""
        problems = []
        if self.proc.poll() is not None:
            problems.append("coresim ended during the module's cases (status %d)" % self.proc.returncode)
        else:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
                problems.append("coresim did not stop on SIGTERM")
        self.reader.join(timeout=60)
        text = "".join(self.err)
        if any(m in text for m in SANITIZER_MARKS):
            problems.append("coresim reported:\n" + text[-4000:])
        return problems


def run_case(build, root, cwd, path, timeout, case):
    env = {
        "NVR_ROOT": root, "PATH": path, "GATEWAY_INTERFACE": "CGI/1.1", "REQUEST_METHOD": case.method,
        "PATH_INFO": case.request, "QUERY_STRING": case.query, "REMOTE_ADDR": "10.1.2.3", "HTTP_COOKIE": COOKIE,
    }
    if case.content_type:
        env["CONTENT_TYPE"] = case.content_type
    if case.method == "POST":
        env["CONTENT_LENGTH"] = str(case.content_length if case.content_length is not None else len(case.body))
    for keep in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TZ"):
        if keep in os.environ:
            env[keep] = os.environ[keep]
    start = time.monotonic()
    proc = subprocess.Popen(build.command("webcgi"), env=env, cwd=cwd, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    problem = None
    try:
        _, err = proc.communicate(case.body, timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        _, err = proc.communicate()
        problem = "still running after %d s" % timeout
    except BrokenPipeError:
        _, err = proc.communicate()
    elapsed = time.monotonic() - start
    # What the request started in the background ends with it here.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    err = err.decode(errors="replace")
    if problem is None:
        if proc.returncode < 0:
            problem = "ended by signal %d" % -proc.returncode
        elif any(m in err for m in SANITIZER_MARKS):
            problem = "sanitizer report"
    return case, problem, err, elapsed


def integrity_problems(root):
    problems = []
    for dirpath, _, filenames in os.walk(root):
        for n in filenames:
            if not n.endswith(".db"):
                continue
            path = os.path.join(dirpath, n)
            try:
                con = sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(path), uri=True)
                rows = con.execute("PRAGMA integrity_check").fetchall()
                con.close()
            except sqlite3.Error as e:
                rows = [(str(e),)]
            if rows != [("ok",)]:
                problems.append("%s fails the integrity check: %s" % (os.path.relpath(path, root), rows[:5]))
    return problems


class Module:
    """One module's device root, its simulator and what is checked after
    its last case."""

    def __init__(self, build, template, work, name, cases, kept=()):
        self.name, self.cases, self.left = name, cases, len(cases)
        self.kept = [re.compile(k) for k in kept]
        self.base = os.path.join(work, name)
        self.root = os.path.join(self.base, "root")
        self.cwd = os.path.join(self.base, "cwd")
        shutil.copytree(template, self.root, symlinks=True)
        os.makedirs(self.cwd)
        self.beside = files_under(self.base)
        self.root_tmp = files_under(os.path.join(self.root, "tmp"))
        self.sim = Simulator(build, self.root, os.path.join(work, name + ".coresim.log"))
        self.failures = []
        self.start = time.monotonic()

    def finish(self, keep):
        f = self.failures
        f += ["%s: %s" % (self.name, p) for p in self.sim.stop()]
        left = sorted(p for p in files_under(os.path.join(self.root, "tmp")) - self.root_tmp
                      if not any(k.fullmatch(p) for k in self.kept))
        if left:
            f.append("%s: left in the device's /tmp: %s" % (self.name, ", ".join(left[:20])))
        # The texts meant as file names all carry "sweep": one of them names
        # a file of the root only where uploads land.
        named = sorted(p for p in files_under(self.root) if "sweep" in p and not p.startswith("tmp" + os.sep))
        if named:
            f.append("%s: a client text names files outside the device's /tmp: %s" % (self.name, ", ".join(named[:20])))
        new = sorted(p for p in files_under(self.base) - self.beside
                     if not p.startswith(("root" + os.sep, "cwd" + os.sep)))
        new += sorted(os.path.join("cwd", p) for p in files_under(self.cwd))
        if new:
            f.append("%s: created outside the device root: %s" % (self.name, ", ".join(new[:20])))
        f += ["%s: %s" % (self.name, p) for p in integrity_problems(self.root)]
        if not keep and not f:
            shutil.rmtree(self.base)
        print("sweep: %-9s %5d cases, done after %6.1f s%s" % (self.name, len(self.cases),
                                                            time.monotonic() - self.start,
                                                            "  %d failed" % len(f) if f else ""), flush=True)


def interleaved(modules):
    """The cases of all modules in turn, so that the cases running at one
    time mostly use different stores and simulators."""
    turns = [(m, iter(m.cases)) for m in modules]
    while turns:
        going = []
        for m, cases in turns:
            case = next(cases, None)
            if case is not None:
                yield m, case
                going.append((m, cases))
        turns = going


def tmp_state(data, cases):
    """The patterns of what the requests of these cases leave in /tmp on
    purpose."""
    names = {c.request for c in cases}
    return [k for name, entry in data["tmp_state"].items() if name in names for k in entry[0]]


def first_cases(data, cases):
    """Requests that wait out long budgets first."""
    return sorted(cases, key=lambda c: c.request not in data["first"])


def trace(args, build, template, path, work, groups):
    """One case at a time, naming the case after which a file appeared in
    the device's /tmp or beside the root: to find what the sweep reports."""
    for name, cases in groups:
        m = Module(build, template, work, name, cases)
        seen = files_under(os.path.join(m.root, "tmp")) | {"beside/" + p for p in files_under(m.base)}
        for c in cases:
            _, problem, err, elapsed = run_case(build, m.root, m.cwd, path, args.timeout, c)
            now = files_under(os.path.join(m.root, "tmp")) | {"beside/" + p for p in files_under(m.base)}
            now = {p for p in now if not p.startswith("beside/root/")}
            for p in sorted(now - seen):
                print("sweep: %s after %s" % (p, c.describe()[:300]), flush=True)
            if problem:
                print("sweep: %s: %s %s" % (c.describe()[:300], problem, err[-2000:]), flush=True)
            seen |= now
        m.left = 0
        m.finish(True)
    return [], []


def sweep(args, build, template, path, work, groups):
    if args.trace:
        return trace(args, build, template, path, work, groups)
    modules = [Module(build, template, work, name, first_cases(args.data_rules, cases),
                      tmp_state(args.data_rules, cases)) for name, cases in groups]
    times = []
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            jobs = {pool.submit(run_case, build, m.root, m.cwd, path, args.timeout, c): m
                    for m, c in interleaved(modules)}
            for job in concurrent.futures.as_completed(jobs):
                m = jobs[job]
                case, problem, err, elapsed = job.result()
                times.append((elapsed, case))
                if problem:
                    m.failures.append("%s: %s\n%s" % (case.describe(), problem, err[-3000:]))
                m.left -= 1
                if m.left == 0:
                    m.finish(args.keep)
    finally:
        for m in modules:
            if m.left:
                m.sim.stop()
    return [f for m in modules for f in m.failures], times


# ------------------------------------------------------------ namespaces

def isolate(argv):
    """Runs the sweep again in private mount and network namespaces: no
    packet leaves the machine, and /tmp, /var/tmp and /dev/shm are empty
    folders of its own, so anything a request creates there is its doing.
    Returns the exit status, or None where namespaces are not to be had."""
    if os.environ.get("NVR_SWEEP_ISOLATED") or not shutil.which("unshare"):
        return None
    words = ["unshare", "--mount", "--net", "--propagation", "private"]
    if os.geteuid() != 0:
        words[1:1] = ["--user", "--map-current-user"]
    probe = subprocess.run(words + ["true"], capture_output=True)
    if probe.returncode != 0:
        print("sweep: no private namespaces here (%s); looking for its own names in %s instead"
              % (probe.stderr.decode().strip(), ", ".join(OUTSIDE)), flush=True)
        return None
    return subprocess.call(words + [sys.executable] + argv, env=dict(os.environ, NVR_SWEEP_ISOLATED="1"))


def private_folders():
    for d in OUTSIDE:
        if os.path.isdir(d):
            subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "sweep", d], check=True)


def outside_entries(isolated):
    """What lies in the machine's temporary folders: all of it in private
    ones, else the entries named like the sweep's texts."""
    found = set()
    for d in OUTSIDE:
        for p in files_under(d) if os.path.isdir(d) else ():
            if isolated or "sweep" in p:
                found.add(os.path.join(d, p))
    return found


# -------------------------------------------------------------------- main

def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", help="work folder (default: BUILD/tests/sweep/work)")
    ap.add_argument("--data", default=os.path.join(HERE, "hostile.json"))
    ap.add_argument("--jobs", type=int, default=8 * (os.cpu_count() or 1),
                    help="cases at a time (most wait on the daemon link more than they compute)")
    ap.add_argument("--timeout", type=float, help="seconds a case may run (default: the data file's)")
    ap.add_argument("--only", help="sweep only the requests whose names match this expression")
    ap.add_argument("--keep", action="store_true", help="keep the device roots")
    ap.add_argument("--list", action="store_true", help="print the cases and stop")
    ap.add_argument("--check", action="store_true",
                    help="only check that every registered request has inputs, and count the cases")
    ap.add_argument("--trace", action="store_true",
                    help="run one case at a time and name the case after which each file appeared")
    args = ap.parse_args(argv)
    source, build_dir = os.path.abspath(args.source), os.path.abspath(args.build)

    with open(args.data, encoding="utf-8") as f:
        data = json.load(f)
    args.timeout = args.timeout or data["timeout_s"]
    args.data_rules = data
    catalog = load_catalog(source)
    problems = coverage_problems(registered_names(source), catalog, data)
    if problems:
        for p in problems:
            print("sweep: " + p, file=sys.stderr)
        return 1
    modules = expand(catalog, data, args.only)
    total = sum(len(c) for _, c in modules)
    requests = len({c.request for _, cs in modules for c in cs})
    if args.list:
        for _, cases in modules:
            for c in cases:
                print(c.describe())
        print("%d requests, %d cases" % (requests, total))
        return 0
    if args.check:
        print("sweep: every registered request has inputs: %d requests, %d cases" % (requests, total))
        return 0

    if not os.environ.get("NVR_SWEEP_ISOLATED"):
        status = isolate([os.path.abspath(__file__)] + argv)
        if status is not None:
            return status
    isolated = bool(os.environ.get("NVR_SWEEP_ISOLATED"))
    if isolated:
        private_folders()
        print("sweep: in private namespaces: no network; %s are the sweep's own" % ", ".join(OUTSIDE), flush=True)
    before = outside_entries(isolated)

    build = Build(build_dir)
    work = os.path.abspath(args.work or os.path.join(build_dir, "tests", "sweep", "work"))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    template, path = prepare_template(source, build, work)

    start = time.monotonic()
    failures, times = sweep(args, build, template, path, work, modules)
    after = outside_entries(isolated)
    created = sorted(after - before)
    if created:
        failures.append("created outside the device roots: %s" % ", ".join(created[:20]))
    elapsed = time.monotonic() - start
    print("sweep: %d requests, %d cases, %.1f s with %d at a time" % (requests, total, elapsed, args.jobs))
    slow = {}
    for secs, case in times:
        if secs >= 2:
            slow.setdefault(case.request, []).append(secs)
    for name, t in sorted(slow.items(), key=lambda kv: -sum(kv[1])):
        print("sweep: slow %s: %d cases of 2 s or more, %.0f s in all, up to %.1f s" % (name, len(t), sum(t), max(t)))
    if failures:
        for f in failures:
            print("\nFAILED " + f, file=sys.stderr)
        print("\nsweep: %d failures; the device roots are kept in %s" % (len(failures), work), file=sys.stderr)
        return 1
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
