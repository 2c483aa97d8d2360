#!/usr/bin/env python3
"""The sweep's own checks, against a stand-in webcgi that misbehaves on
purpose: each fault the sweep is there to find must fail it, and a clean
run must pass."""

import os
import shutil
import sqlite3
import sys
import tempfile
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sweep  # noqa: E402

WEBCGI = r"""#!/bin/sh
case "$PATH_INFO" in
/ok) printf 'Content-Type: text/plain\r\n\r\nOK' ;;
/crash) kill -SEGV $$ ;;
/report) echo "controls.cpp:9:5: runtime error: signed integer overflow" >&2 ;;
/leak) echo "ERROR: LeakSanitizer: detected memory leaks" >&2 ;;
/hang) exec sleep 30 ;;
/left) : > "$NVR_ROOT/tmp/left-behind" ;;
/kept) : > "$NVR_ROOT/tmp/kept-state" ;;
/beside) : > "$NVR_ROOT/../beside" ;;
/named) : > "$NVR_ROOT/mnt/nand/sweep-up" ;;
/relative) : > relative-file ;;
/outside) : > "/tmp/sweep-outside.@TAG@" ;;
/corrupt) printf 'not a store at all' | dd of="$NVR_ROOT/mnt/nand/app/qxdb.db" conv=notrunc 2>/dev/null ;;
esac
exit 0
"""

CORESIM = """#!/bin/sh
echo "coresim: listening on $2/var/run/qxsocket" >&2
exec sleep 600
"""


class SweepChecks(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="nvrsweeptest.")
        self.build = os.path.join(self.work, "build")
        os.makedirs(os.path.join(self.build, "bin"))
        for name, text in (("webcgi", WEBCGI), ("coresim", CORESIM)):
            path = os.path.join(self.build, "bin", name)
            with open(path, "w") as f:
                f.write(text.replace("@TAG@", str(os.getpid())))
            os.chmod(path, 0o755)
        self.template = os.path.join(self.work, "template")
        for d in ("tmp", "mnt/nand/app", "var/run"):
            os.makedirs(os.path.join(self.template, d))
        con = sqlite3.connect(os.path.join(self.template, "mnt/nand/app/qxdb.db"))
        con.execute("CREATE TABLE t (a, b)")
        con.executemany("INSERT INTO t VALUES (?, ?)", [(i, "x" * 100) for i in range(200)])
        con.commit()
        con.close()
        self.runs = os.path.join(self.work, "runs")
        os.makedirs(self.runs)

    def tearDown(self):
        shutil.rmtree(self.work)

    def run_cases(self, *names, timeout=20):
        args = types.SimpleNamespace(jobs=4, timeout=timeout, keep=False, trace=False,
                                     data_rules={"first": {}, "tmp_state": {"/kept": [["kept-state"], "why"]}})
        cases = [sweep.Case(n, "case", "{}") for n in names]
        failures, times = sweep.sweep(args, sweep.Build(self.build), self.template,
                                      "/usr/bin:/bin", self.runs, [("m", cases)])
        self.assertEqual(len(times), len(names))
        return "\n".join(failures)

    def test_a_clean_run_passes(self):
        self.assertEqual(self.run_cases("/ok", "/kept", "/ok"), "")
        self.assertFalse(os.path.exists(os.path.join(self.runs, "m")), "a clean module's root is removed")

    def test_each_fault_fails_the_sweep(self):
        cases = [
            ("/crash", "ended by signal 11"),
            ("/report", "sanitizer report"),
            ("/leak", "sanitizer report"),
            ("/left", "left in the device's /tmp: left-behind"),
            ("/beside", "created outside the device root: beside"),
            ("/named", "a client text names files outside the device's /tmp: mnt/nand/sweep-up"),
            ("/relative", "created outside the device root: cwd/relative-file"),
            ("/corrupt", "qxdb.db fails the integrity check"),
        ]
        for name, expected in cases:
            with self.subTest(name):
                shutil.rmtree(self.runs)
                os.makedirs(self.runs)
                self.assertIn(expected, self.run_cases("/ok", name, "/ok"))

    def test_a_hang_is_killed_at_the_time_limit(self):
        self.assertIn("still running after 1 s", self.run_cases("/hang", timeout=1))

    def test_a_file_in_the_machines_tmp_is_found(self):
        before = sweep.outside_entries(False)
        try:
            self.assertEqual(self.run_cases("/outside"), "")
            self.assertIn("/tmp/sweep-outside.%d" % os.getpid(), sweep.outside_entries(False) - before)
        finally:
            if os.path.exists("/tmp/sweep-outside.%d" % os.getpid()):
                os.unlink("/tmp/sweep-outside.%d" % os.getpid())


class Expansion(unittest.TestCase):
    DATA = {"integers": [-1, 2147483647], "long_text": 10, "texts": ["..", "a;b"], "non_arrays": [7],
            "long_array": {"min": 20, "max": 50, "bytes": 1000}, "oversize": {"body": 100, "query": 50},
            "raw": [{"label": "empty", "text": ""}]}

    def test_each_member_is_varied_alone(self):
        texts = dict(sweep.json_mutations(self.DATA, '{"id":1,"name":"a","list":[{"x":2}],"on":true}'))
        self.assertEqual(texts["id = 2147483647"], '{"id":2147483647,"name":"a","list":[{"x":2}],"on":true}')
        self.assertEqual(texts["name = text 'a;b'"], '{"id":1,"name":"a;b","list":[{"x":2}],"on":true}')
        self.assertEqual(texts["list/0/x = -1"], '{"id":1,"name":"a","list":[{"x":-1}],"on":true}')
        self.assertEqual(texts["list = 7"], '{"id":1,"name":"a","list":7,"on":true}')
        self.assertEqual(texts["name = text of 10 characters"], '{"id":1,"name":"sweepxxxxx","list":[{"x":2}],"on":true}')
        long_list = sweep.json.loads(texts["list far too long"])["list"]
        self.assertEqual((len(long_list), long_list[0]), (50, {"x": 2}))
        self.assertGreater(len(texts["body past the intake's limit"]), 100)
        self.assertFalse(any(k.startswith("on ") for k in texts), "booleans stay")

    def test_a_registered_name_without_inputs_fails(self):
        catalog = {"requests": [{"name": "/1", "param": "json", "example": None, "moduleName": "m"},
                                {"name": "/2", "param": "none", "example": None, "moduleName": "m"},
                                {"name": "/3", "param": "upload", "example": None, "moduleName": "m"},
                                {"name": "/5", "param": "json", "example": None, "moduleName": "m"}]}
        data = {"requests": {"/5": {"example": "{}"}}, "cases": {"/9": []}, "first": {}, "tmp_state": {}}
        problems = "\n".join(sweep.coverage_problems(["/1", "/2", "/3", "/4", "/5"], catalog, data))
        for expected in ("/1 has no example", "/3 takes an upload", "/4 is registered but the catalogue",
                         "hostile.json names /9"):
            self.assertIn(expected, problems)
        self.assertEqual(len(problems.splitlines()), 4, problems)

    def test_query_values_are_varied_one_at_a_time(self):
        queries = dict(sweep.query_mutations(self.DATA, "lang=en&page=3"))
        self.assertEqual(queries["lang = text 'a;b'"], "lang=a%3Bb&page=3")
        self.assertEqual(queries["page = -1"], "lang=en&page=-1")


if __name__ == "__main__":
    unittest.main()
