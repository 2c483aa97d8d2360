#!/usr/bin/env python3
"""The catalogue's reading of module tables and descriptions, on small
source trees made for each case, and the checked-in reference page."""

import collections
import json
import os
import re
import shutil
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import catalog  # noqa: E402

SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))


class Tree:
    """A source tree with only modules/<name>/ files."""

    def __init__(self):
        self.top = tempfile.mkdtemp(prefix="catalog.")
        os.mkdir(os.path.join(self.top, "modules"))

    def add(self, path, text):
        full = os.path.join(self.top, "modules", path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(textwrap.dedent(text) if isinstance(text, str) else json.dumps(text))

    def build(self):
        return catalog.build(self.top)

    def problems(self):
        try:
            self.build()
        except catalog.CatalogError as e:
            return "\n".join(e.problems)
        raise AssertionError("the catalogue was built for a tree it must refuse")

    def remove(self):
        shutil.rmtree(self.top)


ALARMS = """\
    // Module 2: alarms.
    #include "frontend/dispatchreq.h"
    namespace alarms {
    namespace {
    /* {"/9999", not_a_row}, */
    const WebReqRow kRequests[] = {
        {"/6020", on_get_alarm_in_info},   // {"/9998", commented},
        { "/6021" , &alarms::on_set_alarm_in_info },
        {"/1010", on_upgrade, WEBREQ_UPLOAD_UNREAD},
        {.name = "/6022", .handler = on_copy, .upload = WEBREQ_UPLOAD_PART},
        {"/6023",
         on_two_lines},
    };
    } // namespace
    } // namespace alarms
    WEBREQ_MODULE(2, alarms::kRequests)
    """


class ReadingTables(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.remove)

    def test_rows_in_every_written_form(self):
        self.tree.add("alarms/module.cpp", ALARMS)
        self.tree.add("alarms/CMakeLists.txt", "nvr_module(mod_alarms module.cpp)\n")
        self.tree.add("alarms/requests.json", {"requests": {
            "/6020": {"param": "query", "answer": "json", "example": "chnid=1", "summary": "Inputs | names"},
            "/6021": {"example": {"id": 1, "name": "Door"}},
            "/1010": {"answer": "text", "example": "a=1"},
        }})
        cat = self.tree.build()
        got = [(r["name"], r["handler"], r["param"], r["upload"], r["answer"], r["example"])
               for r in cat["requests"]]
        self.assertEqual(got, [
            ("/6020", "on_get_alarm_in_info", "query", None, "json", "chnid=1"),
            ("/6021", "on_set_alarm_in_info", "json", None, "handler", '{"id":1,"name":"Door"}'),
            ("/1010", "on_upgrade", "upload", "unread", "text", "a=1"),
            ("/6022", "on_copy", "upload", "part", "handler", None),
            ("/6023", "on_two_lines", "json", None, "handler", None),
        ])
        self.assertEqual(cat["requests"][4]["source"], "modules/alarms/module.cpp:11")
        self.assertEqual(cat["modules"], [{"number": 2, "name": "alarms", "table": "kRequests",
                                           "source": "modules/alarms/module.cpp",
                                           "requests": ["/6020", "/6021", "/1010", "/6022", "/6023"]}])
        page = catalog.reference(cat)
        self.assertIn("| `/6020` | `on_get_alarm_in_info` | query text | JSON | Inputs \\| names |", page)
        self.assertIn('- `/6021`: `{"id":1,"name":"Door"}`', page)

    def test_modules_in_registration_order_with_the_table_in_another_file(self):
        self.tree.add("zeta/module.cpp", 'WEBREQ_MODULE(1, kZeta)\n')
        self.tree.add("zeta/table.h", 'static const WebReqRow kZeta[] = {{"/3300", on_a}};\n')
        self.tree.add("alpha/module.cpp", 'const WebReqRow t[] = {{"/5000", on_b}};\nWEBREQ_MODULE(5, t)\n')
        self.tree.add("helpers/util.cpp", "int helper() { return 0; }\n")  # no table: not a module
        cat = self.tree.build()
        self.assertEqual([r["name"] for r in cat["requests"]], ["/3300", "/5000"])
        self.assertEqual([m["name"] for m in cat["modules"]], ["zeta", "alpha"])

    def test_a_name_registered_twice_fails_wherever_it_is(self):
        self.tree.add("a/module.cpp", 'const WebReqRow t[] = {{"/1000", x}, {"/1001", y}};\nWEBREQ_MODULE(1, t)\n')
        self.tree.add("b/module.cpp", 'const WebReqRow t[] = {{"/1001", z}, {"/2", w}, {"/2", v}};\n'
                                      'WEBREQ_MODULE(4, t)\n')
        problems = self.tree.problems()
        self.assertIn("modules/b/module.cpp:1: request /1001 is registered twice (first at "
                      "modules/a/module.cpp:1)", problems)
        self.assertIn("request /2 is registered twice", problems)

    def test_descriptions_must_match_the_table(self):
        self.tree.add("a/module.cpp", 'const WebReqRow t[] = {{"/1000", x}, {"/1010", u, WEBREQ_UPLOAD_TMP}};\n'
                                      'WEBREQ_MODULE(1, t)\n')
        self.tree.add("a/requests.json", {"about": "module a", "requests": {
            "/1000": {"param": "form", "answr": "text", "answer": "xml"},
            "/1010": {"param": "json"},
            "/1001": {},
        }})
        problems = self.tree.problems()
        self.assertIn("modules/a/requests.json describes /1001, which table t in modules/a/module.cpp "
                      "does not register", problems)
        self.assertIn("/1000 has unknown members answr", problems)
        self.assertIn("param 'form' is not one of", problems)
        self.assertIn("answer 'xml' is not one of", problems)
        self.assertIn("/1010 takes an upload (its row says WEBREQ_UPLOAD_TMP), not a JSON body", problems)

    def test_a_description_given_twice_is_refused(self):
        self.tree.add("a/module.cpp", 'const WebReqRow t[] = {{"/1000", x}};\nWEBREQ_MODULE(1, t)\n')
        self.tree.add("a/requests.json", '{"requests": {"/1000": {"answer": "text"}, "/1000": {"answer": "json"}}}')
        self.assertIn("'/1000' is given twice", self.tree.problems())

    def test_rows_it_cannot_read_are_errors_not_gaps(self):
        cases = {
            'const WebReqRow t[] = {{"/1", a},\n#ifdef X\n{"/2", b},\n#endif\n};': "preprocessor lines inside",
            'const WebReqRow t[] = {{"/1", a}, ROW("/2", b)};': "is not a {...} row: ROW",
            'const WebReqRow t[] = {{NAME, a}};': "not one string literal",
            'const WebReqRow t[] = {{"/1", make(a)}};': "is not a function name",
            'const WebReqRow t[] = {{"/1", a, 3}};': "upload kind of /1 is not one of",
            'const WebReqRow t[] = {{"/1", a, WEBREQ_UPLOAD_TMP, 4}};': "more members than",
            'const WebReqRow t[] = {{"/toolong", a}};': "does not fit the row's name field",
            'const WebReqRow other[] = {{"/1", a}};': "table t is defined nowhere",
        }
        for table, problem in cases.items():
            with self.subTest(table=table):
                tree = Tree()
                try:
                    tree.add("a/module.cpp", table + "\nWEBREQ_MODULE(1, t)\n")
                    self.assertIn(problem, tree.problems())
                finally:
                    tree.remove()

    def test_generated_files_are_stale_after_any_change_until_written_again(self):
        self.tree.add("a/module.cpp", 'const WebReqRow t[] = {{"/1000", x}};\nWEBREQ_MODULE(1, t)\n')
        self.tree.add("a/requests.json", {"requests": {"/1000": {"example": {"id": 1}}}})
        os.mkdir(os.path.join(self.tree.top, "docs"))

        def check(what):
            with open(os.devnull, "w") as quiet:
                saved, sys.stdout, sys.stderr = (sys.stdout, sys.stderr), quiet, quiet
                try:
                    return catalog.main(["--source", self.tree.top, what])
                finally:
                    sys.stdout, sys.stderr = saved

        self.assertEqual(catalog.main(["--source", self.tree.top, "reference"]), 0)
        self.assertEqual((check("check-reference"), check("check-openapi")), (0, 0))
        changes = [
            ("a row added", "a/module.cpp", 'const WebReqRow t[] = {{"/1000", x}, {"/1001", y}};\n'
                                            'WEBREQ_MODULE(1, t)\n'),
            ("a handler renamed", "a/module.cpp", 'const WebReqRow t[] = {{"/1000", z}};\nWEBREQ_MODULE(1, t)\n'),
            ("an example changed", "a/requests.json", {"requests": {"/1000": {"example": {"id": 2}}}}),
            ("an answer kind given", "a/requests.json", {"requests": {"/1000": {"answer": "json"}}}),
        ]
        for what, path, text in changes:
            with self.subTest(what):
                self.tree.add(path, text)
                self.assertEqual((check("check-reference"), check("check-openapi")), (1, 1))
                self.assertEqual(catalog.main(["--source", self.tree.top, "reference"]), 0)
                self.assertEqual((check("check-reference"), check("check-openapi")), (0, 0))
        with open(os.path.join(self.tree.top, "docs", "openapi.json")) as f:
            doc = json.load(f)
        self.assertEqual(list(doc["paths"]), ["/1000"])
        self.assertEqual(doc["paths"]["/1000"]["post"]["x-answer"], "json")

    def test_a_module_number_used_twice_fails(self):
        self.tree.add("a/module.cpp", 'const WebReqRow t[] = {{"/1", x}};\nWEBREQ_MODULE(7, t)\n')
        self.tree.add("b/module.cpp", 'const WebReqRow t[] = {{"/2", x}};\nWEBREQ_MODULE(7, t)\n')
        self.assertIn("module number 7 is registered by modules/a and modules/b", self.tree.problems())


WIRE_H = """\
    #pragma once
    namespace alarms {
    enum { INPUTS = 4, NAME_SIZE = 2 * 16 };

    // 1415, 1417: the inputs that changed.
    struct MaskNotice {
        uint32_t low;
        uint32_t high;
    };
    static_assert(sizeof(MaskNotice) == 8);

    // 3325: a camera's input settings.
    struct Block {
        int32_t reserved;
        int32_t enable; // 0 or 1
    };
    struct Settings {
        Block alarm[INPUTS];
        char name[NAME_SIZE + 1], note[3];
        int64_t stamp;
        uint8_t bits[2][3];
        MaskNotice mask;
    };
    static_assert(sizeof(Settings) == 96);
    static_assert(offsetof(Settings, stamp) == 72);
    static_assert(offsetof(Settings, mask) == 88);
    } // namespace alarms
    """

TABLES_CPP = """\
    #include "modules/alarms/wire.h"
    namespace alarms {
    #define M(T, member, key) WIRE_MEMBER(T, member, key, key)
    #define GET(T, member) WIRE_MEMBER(T, member, #member, nullptr)
    #define BOTH(T, prefix, member) WIRE_MEMBER(T, prefix member, nullptr, #member)
    #define ALL(T, prefix) BOTH(T, prefix, low), \\
        BOTH(T, prefix, high)
    constexpr WireField kSettings[] = {
        M(Settings, stamp, "time"),
        GET(Block, enable),
        WIRE_MEMBER_NULL(Settings, name, "name", nullptr),
        ALL(Settings, mask.),
    };
    } // namespace alarms
    """


class ReadingLayouts(unittest.TestCase):
    """The payload layouts the console decodes messages with (wire.py)."""

    def setUp(self):
        import wire
        self.wire = wire
        self.tree = Tree()
        self.addCleanup(self.tree.remove)

    def layouts(self):
        return self.wire.read(self.tree.top)

    def test_offsets_sizes_codes_and_field_table_keys(self):
        self.tree.add("alarms/wire.h", WIRE_H)
        self.tree.add("alarms/wire_fields.cpp", TABLES_CPP)
        got = self.layouts()
        self.assertEqual(got["problems"], [])
        settings = got["structs"]["alarms::Settings"]
        self.assertEqual([(f["name"], f["type"], f["offset"], f["size"], f.get("dims")) for f in settings["fields"]], [
            ("alarm", "alarms::Block", 0, 32, [4]),
            ("name", "char", 32, 33, [33]),
            ("note", "char", 65, 3, [3]),
            ("stamp", "i64", 72, 8, None),  # aligned to 8 after 68 bytes
            ("bits", "u8", 80, 6, [2, 3]),
            ("mask", "alarms::MaskNotice", 88, 8, None),  # aligned to 4 after 86
        ])
        self.assertEqual((settings["size"], settings["align"]), (96, 8))
        # The comment above a block and its holder speaks of the holder.
        self.assertEqual(got["codes"], {"1415": ["alarms::MaskNotice"], "1417": ["alarms::MaskNotice"],
                                        "3325": ["alarms::Settings"]})
        self.assertEqual(got["structs"]["alarms::Block"]["fields"][1]["comment"], "0 or 1")
        keys = {f["name"]: [(k.get("get"), k.get("set"), k["table"]) for k in f.get("keys", [])]
                for f in settings["fields"]}
        self.assertEqual(keys["stamp"], [("time", "time", "kSettings")])
        self.assertEqual(keys["name"], [("name", None, "kSettings")])
        self.assertEqual(keys["alarm"], [])
        block = {f["name"]: f.get("keys") for f in got["structs"]["alarms::Block"]["fields"]}
        self.assertEqual([(k["get"], k.get("set")) for k in block["enable"]], [("enable", None)])
        self.assertEqual({m: [k["set"] for k in v] for m, v in settings["nestedKeys"].items()},
                         {"mask.low": ["low"], "mask.high": ["high"]})

    def test_what_it_cannot_read_or_reads_otherwise_than_the_header_is_a_problem(self):
        cases = {
            "static_assert(sizeof(Settings) == 96);": ("static_assert(sizeof(Settings) == 100);",
                                                        "asserts sizeof(Settings) == 100, this reader lays it out "
                                                        "at 96"),
            "static_assert(offsetof(Settings, mask) == 88);": ("static_assert(offsetof(Settings, mask) == 84);",
                                                               "offsetof(Settings, mask) == 84"),
            "    MaskNotice mask;\n    };": ("    MaskNotice mask;\n        Unknown later;\n    };",
                                              "struct alarms::Settings names codes 3325 but cannot be laid "
                                              "out here (Unknown)"),
        }
        for old, (new, problem) in cases.items():
            with self.subTest(problem):
                tree = Tree()
                try:
                    text = textwrap.dedent(WIRE_H)
                    self.assertIn(textwrap.dedent(old), text)
                    tree.add("alarms/wire.h", text.replace(textwrap.dedent(old), textwrap.dedent(new)))
                    got = self.wire.read(tree.top)
                    self.assertIn(problem, "\n".join(got["problems"]))
                finally:
                    tree.remove()

    def test_the_sources_read_whole_and_the_compiler_check_names_every_member(self):
        got = self.wire.read(SOURCE)
        self.assertEqual(got["problems"], [])
        coded = [q for q, s in got["skipped"].items() if s["codes"]]
        self.assertEqual(coded, [])
        self.assertEqual(got["codes"]["3485"], ["LogInfo"])
        self.assertEqual(got["log"]["main"]["4"], "Operation")
        check = self.wire.asserts_source(got)
        for q, s in got["structs"].items():
            self.assertIn("static_assert(sizeof(::%s) == %d);" % (q, s["size"]), check)
            for f in s["fields"]:
                self.assertIn("static_assert(offsetof(::%s, %s) == %d);" % (q, f["name"], f["offset"]), check)


class TheCheckedInPage(unittest.TestCase):
    def test_lists_every_name_of_the_tables_exactly_once(self):
        cat = catalog.build(SOURCE)
        with open(os.path.join(SOURCE, catalog.REFERENCE), encoding="utf-8") as f:
            rows = re.findall(r"^\| `(/[^`]*)` \|", f.read(), re.M)
        counts = collections.Counter(rows)
        self.assertEqual([n for n, c in counts.items() if c > 1], [])
        self.assertEqual(sorted(rows), sorted(r["name"] for r in cat["requests"]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
