#!/usr/bin/env python3
"""docs/openapi.json through a maintained OpenAPI validator (scripts/deps
installs it for the machine's Node.js): it validates, every request body's
example fits its own schema, and it names every request of the catalogue
once, under the CGI's prefix, with the method and media types its kinds
call for. Whether it is current is catalog_openapi's check."""

import copy
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import catalog  # noqa: E402

SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
DOC = os.path.join(SOURCE, catalog.OPENAPI)


def check(doc):
    """The validator's verdict on a description (a dict)."""
    node = shutil.which("node")
    if not node:
        raise AssertionError("node is not installed (scripts/deps installs it)")
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(doc, f)
    try:
        run = subprocess.run([node, os.path.join(HERE, "openapi_check.mjs"), f.name],
                             capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(f.name)
    if run.returncode != 0:
        raise AssertionError("the OpenAPI validator did not run (%d): %s" % (run.returncode, run.stderr.strip()))
    return json.loads(run.stdout)


class CheckedInDescription(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(DOC, encoding="utf-8") as f:
            cls.doc = json.load(f)
        cls.catalog = catalog.build(SOURCE)

    def test_validates_with_every_example_fitting_its_schema(self):
        got = check(self.doc)
        self.assertEqual(got["errors"], [])
        self.assertTrue(got["valid"])
        self.assertEqual(got["version"], "3.1")
        self.assertEqual(got["exampleErrors"], [])
        described = sum(1 for r in self.catalog["requests"] if r["param"] == "json" and r["example"])
        self.assertEqual(got["examples"], described)

    def test_the_validator_refuses_what_is_broken(self):
        # Without this a validator that accepted anything would pass above.
        cases = {
            "an answer without its description": lambda d: d["paths"]["/1000"]["post"]["responses"]["200"].pop(
                "description"),
            "a path that is not one": lambda d: d["paths"].update({"1000": d["paths"]["/1000"]}),
            "a parameter of no place": lambda d: d["paths"]["/6061"]["get"]["parameters"][0].update(
                {"in": "body"}),
        }
        # Two of its paths are enough to break, and quicker to read.
        small = dict(self.doc, paths={n: self.doc["paths"][n] for n in ("/1000", "/6061")})
        got = check(small)
        self.assertEqual((got["valid"], got["exampleErrors"]), (True, []))
        for what, breakit in cases.items():
            with self.subTest(what):
                broken = copy.deepcopy(small)
                breakit(broken)
                self.assertFalse(check(broken)["valid"])
        # An example its own schema refuses.
        broken = copy.deepcopy(small)
        broken["paths"]["/1000"]["post"]["requestBody"]["content"]["application/json"]["example"]["userName"] = 7
        self.assertEqual([e["name"] for e in check(broken)["exampleErrors"]], ["/1000"])

    def test_names_every_request_once_as_its_kinds_say(self):
        self.assertEqual(self.doc["openapi"], "3.1.0")
        self.assertEqual([s["url"] for s in self.doc["servers"]], [catalog.CGI_PREFIX])
        requests = self.catalog["requests"]
        self.assertEqual(list(self.doc["paths"]), [r["name"] for r in requests])
        self.assertEqual(len(self.doc["paths"]), len(requests))
        methods = {"json": "post", "upload": "post", "query": "get", "none": "get"}
        answer_types = {"text": {"text/plain"}, "json": {"application/json"},
                        "download": {"application/octet-stream"}, "redirect": set(),
                        "handler": {"text/plain", "application/json"}}
        for r in requests:
            with self.subTest(r["name"]):
                item = self.doc["paths"][r["name"]]
                self.assertEqual(list(item), [methods[r["param"]]])
                op = item[methods[r["param"]]]
                self.assertEqual(op["x-handler"], r["handler"])
                body = op.get("requestBody", {}).get("content", {})
                if r["param"] == "json":
                    self.assertEqual(list(body), ["application/json"])
                    if r["example"]:
                        self.assertEqual(body["application/json"]["example"], json.loads(r["example"]))
                elif r["param"] == "upload":
                    self.assertEqual(body["multipart/form-data"]["schema"]["required"], ["file"])
                else:
                    self.assertEqual(body, {})
                query = [p for p in op.get("parameters", []) if p["in"] == "query"]
                self.assertEqual(len(query), 1 if r["param"] in ("query", "upload") else 0)
                if query and r["example"] is not None:
                    self.assertEqual(query[0]["example"], r["example"])
                ok = op["responses"].get("200", op["responses"].get("302"))
                self.assertEqual(set(ok.get("content", {})), answer_types[r["answer"]])
                if r["answer"] == "redirect":
                    self.assertIn("Location", op["responses"]["302"]["headers"])

    def test_members_of_an_example_become_its_schema(self):
        # "/2004" adds a camera: its example's members, nested ones too.
        schema = self.doc["paths"]["/2004"]["post"]["requestBody"]["content"]["application/json"]["schema"]
        self.assertEqual(schema["type"], "object")
        self.assertEqual(schema["properties"]["name"], {"type": "string"})
        self.assertEqual(schema["properties"]["id"], {"type": "integer"})
        self.assertEqual(catalog.example_schema({"a": [1, "x", 2], "b": [], "c": {"d": None, "e": 1.5}}), {
            "type": "object", "properties": {
                "a": {"type": "array", "items": {"anyOf": [{"type": "integer"}, {"type": "string"}]}},
                "b": {"type": "array"},
                "c": {"type": "object", "properties": {"d": {"type": "null"}, "e": {"type": "number"}}}}})


if __name__ == "__main__":
    unittest.main(verbosity=2)
