#!/usr/bin/env python3
"""The request catalogue: every request name that webcgi registers, read
from the module request tables in the sources, with what each module says
about its requests in modules/<name>/requests.json.

    catalog.py [--source DIR] json FILE        write the catalogue as JSON
    catalog.py [--source DIR] reference [FILE] write the reference page
                                               (default docs/requests.md, and
                                               docs/openapi.json beside it)
    catalog.py [--source DIR] check-reference [FILE]
                                               fail when the page is stale
    catalog.py [--source DIR] openapi [FILE]   write the OpenAPI description
                                               (default docs/openapi.json)
    catalog.py [--source DIR] check-openapi [FILE]
                                               fail when it is stale
    catalog.py [--source DIR] wire FILE        write the daemon payload layouts
                                               the console decodes messages with
    catalog.py [--source DIR] wire-asserts FILE
                                               write a C++ source the compiler
                                               refuses unless those layouts are
                                               the program's own
    catalog.py [--source DIR] check-registry PROGRAM
                                               compare with the names and
                                               handlers a program linked with
                                               every module registers

webcgi itself knows nothing of this: the tables are read as C++ text, so
a row the reader does not understand is an error, never skipped.
"""

import argparse
import json
import os
import re
import subprocess
import sys

PARAM_KINDS = {
    "json": "JSON body",
    "query": "query text",
    "upload": "upload",
    "none": "none",
}
ANSWER_KINDS = {
    "text": "text",
    "json": "JSON",
    "redirect": "redirect",
    "download": "download",
    "handler": "see the handler",
}
# The upload member of a row (frontend/dispatchreq.h) without its prefix.
UPLOAD_KINDS = {
    "tmp": "moved to /tmp under its client name",
    "part": "kept in its temp file",
    "prestored": "stored in /dev/shm by the web server",
    "unread": "stored in /dev/shm by the web server; body not read",
}
DESCRIPTION_KEYS = {"param", "answer", "summary", "example"}
DEFAULT_PARAM = "json"
DEFAULT_ANSWER = "handler"
REFERENCE = os.path.join("docs", "requests.md")
OPENAPI = os.path.join("docs", "openapi.json")
# Where the device's web server runs webcgi; a request name follows it.
CGI_PREFIX = "/cgi-bin/webcgi"
NAME_WIDTH = 7  # the row's name field is 8 bytes with its terminator


class CatalogError(Exception):
    def __init__(self, problems):
        super().__init__("\n".join(problems))
        self.problems = problems


# ---------------------------------------------------------------- C++ text

def strip_comments(text):
    """The text with comments blanked out; strings, characters and line
    breaks stay where they were, so offsets and line numbers still hold."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<string>"(?:[^"\\\n]|\\.)*")
  | (?P<ident>(?:::)?[A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*)
  | (?P<number>\d\w*)
  | (?P<punct>.)
""", re.X | re.S)


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def tokens(text, start, end):
    pos = start
    while pos < end:
        m = TOKEN.match(text, pos)
        kind = m.lastgroup
        if kind != "space":
            yield kind, m.group(kind), m.start()
        pos = m.end()


def decode_string(literal):
    try:
        return json.loads(literal)
    except ValueError:
        return None


def matching_brace(text, open_pos):
    depth = 0
    for kind, value, pos in tokens(text, open_pos, len(text)):
        if value == "{":
            depth += 1
        elif value == "}":
            depth -= 1
            if depth == 0:
                return pos
    return -1


def split_members(toks):
    """Splits the tokens of one row (inside its braces) at top-level commas."""
    members, current, depth = [], [], 0
    for tok in toks:
        value = tok[1]
        if value in "([{":
            depth += 1
        elif value in ")]}":
            depth -= 1
        if value == "," and depth == 0:
            members.append(current)
            current = []
        else:
            current.append(tok)
    if current:
        members.append(current)
    return members


ROW_FIELDS = ("name", "handler", "upload")


def read_row(text, path, row_toks):
    """One table row {"/2000", handler[, WEBREQ_UPLOAD_...]}, positional or
    with designated members."""
    where = "%s:%d" % (path, line_of(text, row_toks[0][2]))
    members = split_members(row_toks[1:-1])
    fields = {}
    for index, member in enumerate(members):
        if len(member) >= 3 and member[0][1] == "." and member[1][0] == "ident" and member[2][1] == "=":
            field, member = member[1][1], member[3:]
        elif index < len(ROW_FIELDS):
            field = ROW_FIELDS[index]
        else:
            raise CatalogError(["%s: a request row has more members than name, handler and upload kind" % where])
        if field not in ROW_FIELDS or field in fields:
            raise CatalogError(["%s: request row member %r is not understood" % (where, field)])
        fields[field] = member
    if "name" not in fields or "handler" not in fields:
        raise CatalogError(["%s: a request row needs a name and a handler" % where])

    name_toks = fields["name"]
    name = decode_string(name_toks[0][1]) if len(name_toks) == 1 and name_toks[0][0] == "string" else None
    if name is None:
        raise CatalogError(["%s: the request name is not one string literal" % where])
    handler_toks = [t for t in fields["handler"] if t[1] != "&"]
    if len(handler_toks) != 1 or handler_toks[0][0] != "ident":
        raise CatalogError(["%s: the handler of %s is not a function name" % (where, name)])
    handler = re.sub(r"\s", "", handler_toks[0][1]).split("::")[-1]
    upload = None
    if "upload" in fields:
        up = fields["upload"]
        ident = re.sub(r"\s", "", up[0][1]).split("::")[-1] if len(up) == 1 and up[0][0] == "ident" else ""
        kind = ident[len("WEBREQ_UPLOAD_"):].lower() if ident.startswith("WEBREQ_UPLOAD_") else ""
        if kind not in UPLOAD_KINDS:
            raise CatalogError(["%s: the upload kind of %s is not one of WEBREQ_UPLOAD_%s"
                                % (where, name, ", WEBREQ_UPLOAD_".join(k.upper() for k in UPLOAD_KINDS))])
        upload = kind
    return {"name": name, "handler": handler, "upload": upload, "line": line_of(text, row_toks[0][2])}


def read_table(text, path, table):
    """The rows of the array named table in one source text, or None when
    the text does not define it."""
    m = re.search(r"\b%s\s*\[\s*\w*\s*\]\s*=\s*\{" % re.escape(table), text)
    if not m:
        return None
    open_pos = m.end() - 1
    close_pos = matching_brace(text, open_pos)
    if close_pos < 0:
        raise CatalogError(["%s:%d: table %s has no end" % (path, line_of(text, open_pos), table)])
    body_start = open_pos + 1
    directive = re.search(r"^[ \t]*#", text[body_start:close_pos], re.M)
    if directive:
        raise CatalogError(["%s:%d: preprocessor lines inside table %s are not read; keep every row plain"
                            % (path, line_of(text, body_start + directive.start()), table)])
    rows, row, depth = [], [], 0
    for tok in tokens(text, body_start, close_pos):
        value = tok[1]
        if depth == 0:
            if value == ",":
                continue
            if value != "{":
                raise CatalogError(["%s:%d: table %s holds something that is not a {...} row: %s"
                                    % (path, line_of(text, tok[2]), table, value)])
        if value == "{":
            depth += 1
        elif value == "}":
            depth -= 1
        row.append(tok)
        if depth == 0:
            rows.append(read_row(text, path, row))
            row = []
    return rows


MODULE_LINE = re.compile(r"\bWEBREQ_MODULE\s*\(\s*(\d+)\s*,\s*((?:::)?[A-Za-z_][\w:\s]*?)\s*\)")


def source_files(folder):
    return sorted(f for f in os.listdir(folder)
                  if f.endswith((".cpp", ".cc", ".h", ".hpp")) and os.path.isfile(os.path.join(folder, f)))


def read_module(source, name):
    """The module of folder modules/<name>: its number, table and rows, or
    None when the folder registers no request table."""
    folder = os.path.join(source, "modules", name)
    texts = {}
    for f in source_files(folder):
        with open(os.path.join(folder, f), encoding="utf-8") as fh:
            texts["modules/%s/%s" % (name, f)] = strip_comments(fh.read())
    registrations = []
    for path, text in texts.items():
        for m in MODULE_LINE.finditer(text):
            registrations.append((path, line_of(text, m.start()), int(m.group(1)),
                                  re.sub(r"\s", "", m.group(2)).split("::")[-1]))
    if not registrations:
        return None
    if len(registrations) > 1:
        raise CatalogError(["modules/%s registers %d request tables (%s); a module has one"
                            % (name, len(registrations),
                               ", ".join("%s:%d" % (p, l) for p, l, _, _ in registrations))])
    path, line, number, table = registrations[0]
    found = []
    for table_path, text in texts.items():
        rows = read_table(text, table_path, table)
        if rows is not None:
            found.append((table_path, rows))
    if len(found) != 1:
        raise CatalogError(["%s:%d: table %s is defined %s in modules/%s"
                            % (path, line, table, "nowhere" if not found else "%d times" % len(found), name)])
    table_path, rows = found[0]
    return {"number": number, "name": name, "table": table, "source": table_path, "rows": rows}


# ------------------------------------------------------------ descriptions

def read_descriptions(source, module):
    """modules/<name>/requests.json: {"about": text, "requests": {"/name":
    {"param", "answer", "summary", "example"}}}; every member of a request
    is optional."""
    path = "modules/%s/requests.json" % module["name"]
    full = os.path.join(source, path)
    if not os.path.exists(full):
        return {}, path
    try:
        with open(full, encoding="utf-8") as fh:
            data = json.load(fh, object_pairs_hook=no_duplicate_keys(path))
    except ValueError as e:
        raise CatalogError(["%s: not JSON: %s" % (path, e)])
    if not isinstance(data, dict) or not isinstance(data.get("requests"), dict) or set(data) - {"about", "requests"}:
        raise CatalogError(["%s: must hold one object with \"requests\" (an object keyed by request name) "
                            "and, if wanted, \"about\"" % path])
    return data["requests"], path


def no_duplicate_keys(path):
    def hook(pairs):
        seen = {}
        for k, v in pairs:
            if k in seen:
                raise CatalogError(["%s: %r is given twice" % (path, k)])
            seen[k] = v
        return seen
    return hook


def describe(row, desc, path):
    """A catalogue entry of one row with its description, or the problems."""
    name = row["name"]
    problems = []
    if not isinstance(desc, dict):
        return None, ["%s: %s must be an object" % (path, name)]
    unknown = sorted(set(desc) - DESCRIPTION_KEYS)
    if unknown:
        problems.append("%s: %s has unknown members %s (known: %s)"
                        % (path, name, ", ".join(unknown), ", ".join(sorted(DESCRIPTION_KEYS))))
    param = desc.get("param", "upload" if row["upload"] else DEFAULT_PARAM)
    answer = desc.get("answer", DEFAULT_ANSWER)
    if param not in PARAM_KINDS:
        problems.append("%s: %s: param %r is not one of %s" % (path, name, param, ", ".join(PARAM_KINDS)))
    if answer not in ANSWER_KINDS:
        problems.append("%s: %s: answer %r is not one of %s" % (path, name, answer, ", ".join(ANSWER_KINDS)))
    if row["upload"] and param != "upload":
        problems.append("%s: %s takes an upload (its row says WEBREQ_UPLOAD_%s), not a %s"
                        % (path, name, row["upload"].upper(), PARAM_KINDS.get(param, param)))
    summary = desc.get("summary", "")
    if not isinstance(summary, str) or "\n" in summary:
        problems.append("%s: %s: summary must be one line of text" % (path, name))
    example = None
    if "example" in desc:
        ex = desc["example"]
        if param == "none":
            problems.append("%s: %s takes no parameter text but has an example" % (path, name))
        elif isinstance(ex, str):
            example = ex
        elif param == "json" and isinstance(ex, (dict, list)):
            example = json.dumps(ex, ensure_ascii=False, separators=(",", ":"))
        else:
            problems.append("%s: %s: the example of a %s is a text%s"
                            % (path, name, PARAM_KINDS.get(param, param),
                               " or a JSON object or array" if param == "json" else ""))
    upload = row["upload"] or ("tmp" if param == "upload" else None)
    return {"name": name, "handler": row["handler"], "param": param, "upload": upload, "answer": answer,
            "summary": summary, "example": example}, problems


# --------------------------------------------------------------- catalogue

def build(source):
    """The catalogue of the source tree; CatalogError lists every problem."""
    modules_dir = os.path.join(source, "modules")
    problems, modules = [], []
    for name in sorted(os.listdir(modules_dir)):
        folder = os.path.join(modules_dir, name)
        if not os.path.isdir(folder):
            continue
        try:
            module = read_module(source, name)
        except CatalogError as e:
            problems += e.problems
            continue
        if module is None:
            if os.path.exists(os.path.join(folder, "requests.json")):
                problems.append("modules/%s/requests.json describes requests, but the module registers "
                                "no request table (WEBREQ_MODULE)" % name)
            continue
        modules.append(module)

    numbers = {}
    for m in modules:
        if m["number"] in numbers:
            problems.append("module number %d is registered by modules/%s and modules/%s"
                            % (m["number"], numbers[m["number"]], m["name"]))
        numbers.setdefault(m["number"], m["name"])
    # The registry fills in module order, each table in its own order.
    modules.sort(key=lambda m: (m["number"], m["name"]))

    seen = {}
    requests, out_modules = [], []
    for m in modules:
        where = "%s:%%d" % m["source"]
        for row in m["rows"]:
            name = row["name"]
            at = where % row["line"]
            if not name or len(name.encode()) > NAME_WIDTH:
                problems.append("%s: request name %r does not fit the row's name field (1 to %d characters)"
                                % (at, name, NAME_WIDTH))
            if name in seen:
                problems.append("%s: request %s is registered twice (first at %s)" % (at, name, seen[name]))
            else:
                seen[name] = at
        try:
            descriptions, desc_path = read_descriptions(source, m)
        except CatalogError as e:
            problems += e.problems
            descriptions, desc_path = {}, "modules/%s/requests.json" % m["name"]
        table_names = {row["name"] for row in m["rows"]}
        for name in descriptions:
            if name not in table_names:
                problems.append("%s describes %s, which table %s in %s does not register"
                                % (desc_path, name, m["table"], m["source"]))
        names = []
        for row in m["rows"]:
            entry, entry_problems = describe(row, descriptions.get(row["name"], {}), desc_path)
            problems += entry_problems
            if entry is None:
                continue
            entry.update({"module": m["number"], "moduleName": m["name"],
                          "source": "%s:%d" % (m["source"], row["line"])})
            requests.append(entry)
            names.append(row["name"])
        out_modules.append({"number": m["number"], "name": m["name"], "table": m["table"],
                            "source": m["source"], "requests": names})
    if problems:
        raise CatalogError(problems)
    return {"modules": out_modules, "requests": requests,
            "paramKinds": PARAM_KINDS, "answerKinds": ANSWER_KINDS, "uploadKinds": UPLOAD_KINDS}


def catalog_json(catalog):
    return json.dumps(catalog, ensure_ascii=False, indent=1) + "\n"


# --------------------------------------------------------------- reference

def cell(text):
    return text.replace("\\", "\\\\").replace("|", "\\|")


def code(text):
    """A Markdown code span that holds text as it is."""
    ticks = "`"
    while ticks in text:
        ticks += "`"
    pad = " " if text.startswith("`") or text.endswith("`") else ""
    return "%s%s%s%s%s" % (ticks, pad, text, pad, ticks)


def reference(catalog):
    by_name = {r["name"]: r for r in catalog["requests"]}
    lines = [
        "# Requests of webcgi",
        "",
        "<!-- Generated by tools/console/catalog.py from the module request tables",
        "     and modules/<name>/requests.json; do not edit: run",
        "     `tools/console/catalog.py reference` after changing either. -->",
        "",
        "Every request name that `webcgi` registers, by module in registration order:",
        "%d requests in %d modules. Send one as `/cgi-bin/webcgi<name>` (see README.md,"
        % (len(catalog["requests"]), len(catalog["modules"])),
        "\"The simulated device\"); the console of `scripts/demo` sends any of them",
        "from a browser.",
        "",
        "Parameter text: *JSON body* is POSTed as application/json; *query text* is",
        "the GET query (each %22 reaches the handler as a double quote); *upload* is",
        "a multipart/form-data POST whose part \"file\" carries the file, with the",
        "query text beside it; *none* means the handler reads no parameter text.",
        "Answer *see the handler*: the module has not described it yet.",
        "",
    ]
    for m in catalog["modules"]:
        lines += ["## Module %d: %s" % (m["number"], m["name"]), "",
                  "Table `%s` in %s." % (m["table"], m["source"]), "",
                  "| Request | Handler | Parameter | Answer | What it does |",
                  "|---|---|---|---|---|"]
        examples = []
        for name in m["requests"]:
            r = by_name[name]
            param = PARAM_KINDS[r["param"]]
            if r["upload"]:
                param += " (%s)" % UPLOAD_KINDS[r["upload"]]
            lines.append("| %s | %s | %s | %s | %s |" % (
                code(name), code(r["handler"]), cell(param), cell(ANSWER_KINDS[r["answer"]]),
                cell(r["summary"])))
            if r["example"] is not None:
                examples.append("- %s: %s" % (code(name), code(r["example"]) if r["example"] else "(empty)"))
        lines.append("")
        if examples:
            lines += ["Example parameter texts:", ""] + examples + [""]
    return "\n".join(lines)


# ----------------------------------------------------------------- OpenAPI

def example_schema(value):
    """The JSON Schema of the members an example shows: types and nesting
    only, nothing required, since the example is one valid text, not the
    only shape the handler takes."""
    if isinstance(value, bool):
        return {"type": "boolean"}
    if isinstance(value, int):
        return {"type": "integer"}
    if isinstance(value, float):
        return {"type": "number"}
    if isinstance(value, str):
        return {"type": "string"}
    if value is None:
        return {"type": "null"}
    if isinstance(value, list):
        items = []
        for v in value:
            s = example_schema(v)
            if s not in items:
                items.append(s)
        if not items:
            return {"type": "array"}
        return {"type": "array", "items": items[0] if len(items) == 1 else {"anyOf": items}}
    return {"type": "object", "properties": {k: example_schema(v) for k, v in value.items()}}


def operation_id(name):
    return "request_" + re.sub(r"[^A-Za-z0-9]", "_", name.lstrip("/"))


QUERY_TEXT = ("The whole query text after '?', as it is, not name=value pairs (each %22 reaches the "
              "handler as a double quote)")
ERROR_TEXT = ('Refusals are the text "CGI ERROR" (text/plain) or {status:"CGI ERROR"} (application/json, '
              "which is not strict JSON), as the request's summary says.")


def request_body(r):
    """The requestBody of a JSON body or upload, or None."""
    if r["param"] == "json":
        media = {}
        description = "The parameter text, a JSON text."
        example = None
        if r["example"] is not None:
            try:
                example = json.loads(r["example"])
            except ValueError:
                example = None
        if isinstance(example, (dict, list)):
            media["schema"] = example_schema(example)
            description += " Members as its module's example shows them."
            media["example"] = example
        else:
            media["schema"] = {}
            if r["example"] is not None:
                media["example"] = r["example"]
                description += " The module's example is not JSON; it is sent as it is."
            else:
                description += " Its module has not described the members."
        return {"description": description, "required": False, "content": {"application/json": media}}
    if r["param"] == "upload":
        return {"description": "A multipart upload; part \"file\" carries the file (%s)."
                               % UPLOAD_KINDS[r["upload"] or "tmp"],
                "required": True,
                "content": {"multipart/form-data": {"schema": {
                    "type": "object", "required": ["file"],
                    "properties": {"file": {"type": "string", "contentMediaType": "application/octet-stream"}}}}}}
    return None


def query_parameter(r):
    param = {"name": "text", "in": "query", "required": False, "allowReserved": True,
             "description": QUERY_TEXT + ".", "schema": {"type": "string"}, "x-query-text": True}
    if r["example"] is not None:
        param["example"] = r["example"]
    return param


def answers(r):
    kind = r["answer"]
    if kind == "text":
        ok = {"description": "A text. " + ERROR_TEXT,
              "content": {"text/plain": {"schema": {"type": "string"}}}}
    elif kind == "json":
        # The catalogue knows no answer members; any JSON text it is.
        ok = {"description": "A JSON text (its members: see the summary and the handler). " + ERROR_TEXT,
              "content": {"application/json": {"schema": {}}}}
    elif kind == "download":
        ok = {"description": "A file as an attachment.",
              "headers": {"Content-Disposition": {"description": "attachment; filename= NAME",
                                                  "schema": {"type": "string"}}},
              "content": {"application/octet-stream": {
                  "schema": {"type": "string", "contentMediaType": "application/octet-stream"}}}}
        return {"200": ok, "500": {"$ref": "#/components/responses/NoAnswer"}}
    elif kind == "redirect":
        return {"302": {"description": "A redirect (the CGI answers a Location only).",
                        "headers": {"Location": {"schema": {"type": "string"}}}},
                "500": {"$ref": "#/components/responses/NoAnswer"}}
    else:
        ok = {"description": "A text or a JSON text: its module has not described the answer. " + ERROR_TEXT,
              "content": {"text/plain": {"schema": {"type": "string"}}, "application/json": {"schema": {}}}}
    return {"200": ok, "500": {"$ref": "#/components/responses/NoAnswer"}}


def openapi(catalog):
    """The OpenAPI 3.1 description of every request, as a JSON text."""
    by_name = {r["name"]: r for r in catalog["requests"]}
    paths, seen_ids = {}, {}
    for r in catalog["requests"]:
        op_id = operation_id(r["name"])
        if op_id in seen_ids:
            raise CatalogError(["%s and %s would share the operation id %s" % (seen_ids[op_id], r["name"], op_id)])
        seen_ids[op_id] = r["name"]
        op = {"operationId": op_id, "tags": [r["moduleName"]],
              "summary": r["summary"] or "Not described yet (modules/%s/requests.json)" % r["moduleName"],
              "description": "Handler `%s` (%s); parameter: %s; answer: %s."
                             % (r["handler"], r["source"].rsplit(":", 1)[0], PARAM_KINDS[r["param"]],
                                ANSWER_KINDS[r["answer"]]),
              "x-handler": r["handler"], "x-module": r["module"], "x-param": r["param"], "x-answer": r["answer"]}
        if r["param"] in ("query", "upload"):
            op["parameters"] = [query_parameter(r)]
        body = request_body(r)
        if body:
            op["requestBody"] = body
        op["responses"] = answers(r)
        method = "post" if r["param"] in ("json", "upload") else "get"
        paths[r["name"]] = {method: op}
    doc = {
        "openapi": "3.1.0",
        "info": {
            "title": "Recorder web back end (webcgi)",
            "version": "%d requests" % len(catalog["requests"]),
            "description": (
                "Every request name webcgi registers, generated by tools/console/catalog.py from the module "
                "request tables and modules/<name>/requests.json; do not edit, run "
                "`tools/console/catalog.py reference` after changing either. The device's web server runs "
                "webcgi under %s: request \"/1000\" is %s/1000. A JSON body is POSTed as application/json; "
                "a query text is the whole text after '?'; an upload is multipart/form-data. The cookie "
                "\"userName\" names the user of the operation-log records." % (CGI_PREFIX, CGI_PREFIX)),
        },
        "servers": [{"url": CGI_PREFIX, "description": "webcgi on the device's web server "
                                                     "(scripts/demo: http://127.0.0.1:8080)"}],
        "tags": [{"name": m["name"], "description": "Module %d: table `%s` in %s."
                  % (m["number"], m["table"], m["source"])} for m in catalog["modules"]],
        "paths": paths,
        "components": {"responses": {"NoAnswer": {
            "description": "webcgi wrote no answer (input this request ignores); the web server answers 500 "
                           "for an empty CGI answer."}}},
    }
    assert len(paths) == len(by_name)
    return json.dumps(doc, ensure_ascii=False, indent=1) + "\n"

# ---------------------------------------------------------------- registry

def check_registry(catalog, program):
    """Compares the catalogue with the registry of a program linked with
    every module: it prints each registered row in slot order as
    "name<TAB>handler<TAB>upload kind". Names, order, handlers and upload
    kinds must all agree."""
    # A cross build names its emulator before the program.
    command = program if isinstance(program, list) else [program]
    program = command[-1]
    run = subprocess.run(command, capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        return ["%s failed (%d): %s" % (program, run.returncode, run.stderr.strip())]
    registered = [tuple(line.split("\t")) for line in run.stdout.splitlines() if line]
    problems = []
    listed = {r["name"]: r for r in catalog["requests"]}
    seen = set()
    for row in registered:
        if len(row) != 3:
            return ["%s printed a line that is not name, handler and upload kind: %r" % (program, row)]
        name, handler, upload = row
        seen.add(name)
        r = listed.get(name)
        if r is None:
            problems.append("webcgi registers %s (handler %s), which the catalogue does not list: a table row "
                            "is not read from the sources" % (name, handler))
            continue
        if handler == "?":
            problems.append("%s: the registered handler has no visible symbol to compare with %s (%s)"
                            % (name, r["handler"], r["source"]))
        elif handler != r["handler"]:
            problems.append("%s: webcgi calls %s, the catalogue says %s (%s)" % (name, handler, r["handler"], r["source"]))
        if upload != (r["upload"] or "tmp"):
            problems.append("%s: webcgi's row has upload kind %s, the catalogue %s (%s)"
                            % (name, upload, r["upload"] or "tmp", r["source"]))
    for r in catalog["requests"]:
        if r["name"] not in seen:
            problems.append("%s (%s) is in the catalogue but webcgi does not register it" % (r["name"], r["source"]))
    if not problems and [row[0] for row in registered] != [r["name"] for r in catalog["requests"]]:
        problems.append("webcgi registers the requests in another order than the catalogue lists them")
    return problems


# --------------------------------------------------------------------- main

def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."),
                    help="top of the source tree (default: this tool's)")
    sub = ap.add_subparsers(dest="command", required=True)
    sub.add_parser("json").add_argument("file")
    sub.add_parser("reference").add_argument("file", nargs="?")
    sub.add_parser("check-reference").add_argument("file", nargs="?")
    sub.add_parser("openapi").add_argument("file", nargs="?")
    sub.add_parser("check-openapi").add_argument("file", nargs="?")
    sub.add_parser("check-registry").add_argument("program", nargs="+")
    sub.add_parser("wire").add_argument("file")
    sub.add_parser("wire-asserts").add_argument("file")
    args = ap.parse_args(argv)
    source = os.path.normpath(args.source)

    if args.command in ("wire", "wire-asserts"):
        import wire
        layouts = wire.read(source)
        for p in layouts["problems"]:
            print("catalog: " + p, file=sys.stderr)
        if layouts["problems"]:
            return 1
        if args.command == "wire":
            write(args.file, json.dumps({k: v for k, v in layouts.items() if k != "problems"},
                                        ensure_ascii=False, separators=(",", ":")) + "\n")
        else:
            write(args.file, wire.asserts_source(layouts))
        print("%d payload layouts for %d codes" % (len(layouts["structs"]), len(layouts["codes"])))
        return 0

    try:
        catalog = build(source)
    except CatalogError as e:
        for p in e.problems:
            print("catalog: " + p, file=sys.stderr)
        return 1

    if args.command == "json":
        write(args.file, catalog_json(catalog))
    elif args.command == "reference":
        write(args.file or os.path.join(source, REFERENCE), reference(catalog))
        if not args.file:
            write(os.path.join(source, OPENAPI), openapi(catalog))
    elif args.command == "openapi":
        write(args.file or os.path.join(source, OPENAPI), openapi(catalog))
    elif args.command in ("check-reference", "check-openapi"):
        if args.command == "check-reference":
            path, wanted = args.file or os.path.join(source, REFERENCE), reference(catalog)
        else:
            path, wanted = args.file or os.path.join(source, OPENAPI), openapi(catalog)
        try:
            with open(path, encoding="utf-8") as fh:
                current = fh.read()
        except OSError as e:
            current = None
            print("catalog: %s: %s" % (path, e.strerror), file=sys.stderr)
        if current != wanted:
            print("catalog: %s does not match the module tables and their requests.json files; run "
                  "tools/console/catalog.py reference and commit it" % path, file=sys.stderr)
            return 1
        print("%s lists all %d requests" % (path, len(catalog["requests"])))
    elif args.command == "check-registry":
        problems = check_registry(catalog, args.program)
        for p in problems:
            print("catalog: " + p, file=sys.stderr)
        if problems:
            return 1
        print("the catalogue's %d requests and handlers are those webcgi registers" % len(catalog["requests"]))
    return 0


def write(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as fh:
        fh.write(text)
    os.replace(tmp, path)


if __name__ == "__main__":
    sys.exit(main())
