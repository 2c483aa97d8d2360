"""The daemon payloads as the program lays them out, read from the sources
for the console: every struct of the wire headers (its members, their
offsets and types), the message codes its comment names, the JSON keys the
field tables (json/fields.h, WIRE_MEMBER) give its members, and the names
of the operation log's numbered types (data/trans/en.txt).

The layout is worked out here from the member types, so it is checked
twice: against every static_assert the headers make, and, in the build,
by a generated source of a static_assert for every member read here
(`catalog.py wire-asserts`), which the compiler refuses if a single offset
or size differs. A struct this reader cannot lay out is left out and
named; one whose comment names a code is a problem the check reports.
"""

import glob
import json
import os
import re

import catalog

# Debian's compilers for the device (32-bit ARM, EABI) and the development
# machine (x86-64) align these alike: the headers' checks hold on both.
PRIMITIVES = {
    "int8_t": ("i8", 1), "uint8_t": ("u8", 1), "char": ("char", 1), "signed char": ("i8", 1),
    "unsigned char": ("u8", 1), "bool": ("u8", 1),
    "int16_t": ("i16", 2), "uint16_t": ("u16", 2), "short": ("i16", 2), "unsigned short": ("u16", 2),
    "int32_t": ("i32", 4), "uint32_t": ("u32", 4), "int": ("i32", 4), "unsigned": ("u32", 4),
    "unsigned int": ("u32", 4), "float": ("f32", 4),
    "int64_t": ("i64", 8), "uint64_t": ("u64", 8), "double": ("f64", 8),
    "long long": ("i64", 8), "unsigned long long": ("u64", 8),
}
# A code is a four-digit number in the comment right above a struct.
CODE = re.compile(r"\b[1-9]\d{3}\b")
# Operation-log main types are bits; the device numbers their names 1..6.
LOG_MAIN_INDEX = {1: 1, 2: 2, 4: 3, 8: 4, 32: 5, 64: 6}


class Unknown(Exception):
    pass


def header_files(source):
    files = [p for p in ("daemon/ipc.h", "store/store.h") if os.path.exists(os.path.join(source, p))]
    for path in sorted(glob.glob(os.path.join(source, "modules", "*", "*wire*.h"))):
        files.append(os.path.relpath(path, source))
    return files


def table_files(source):
    return sorted(os.path.relpath(p, source) for p in glob.glob(os.path.join(source, "modules", "*", "*.cpp")))


def namespaces(stripped):
    """(start, end, name) of every namespace block."""
    out = []
    for m in re.finditer(r"\bnamespace\s+(\w+)\s*\{", stripped):
        end = catalog.matching_brace(stripped, m.end() - 1)
        out.append((m.end(), end if end >= 0 else len(stripped), m.group(1)))
    return out


def namespace_at(spaces, pos):
    inner = [s for s in spaces if s[0] <= pos < s[1]]
    return "::".join(name for _, _, name in sorted(inner))


def comment_above(lines, line_no):
    """The // comment lines right above line line_no (1-based), joined."""
    out = []
    i = line_no - 2
    while i >= 0 and lines[i].strip().startswith("//"):
        out.insert(0, lines[i].strip()[2:].strip())
        i -= 1
    return " ".join(out)


def trailing_comment(lines, line_no):
    m = re.search(r"//\s?(.*)$", lines[line_no - 1])
    return m.group(1).strip() if m else ""


class Reader:
    def __init__(self, source):
        self.source = source
        self.constants = {}
        self.structs = {}      # qualified name -> struct
        self.raw = []          # (qualified, namespace, path, line, body, decl text positions)
        self.asserts = []      # (path, line, kind, type, member, expression)
        self.problems = []
        self.skipped = {}

    # -- constants

    def read_constants(self, stripped):
        for m in re.finditer(r"\benum\s*(?:class\s+)?\w*\s*(?::\s*\w+\s*)?\{", stripped):
            end = catalog.matching_brace(stripped, m.end() - 1)
            value = -1
            for item in stripped[m.end():end].split(","):
                item = item.strip()
                if not item:
                    continue
                name, _, expr = item.partition("=")
                name = name.strip()
                try:
                    value = self.evaluate(expr) if expr.strip() else value + 1
                except Unknown:
                    value = None
                if value is None:
                    break
                self.constants[name] = value
        for m in re.finditer(r"\bconstexpr\s+(?:std::)?\w+\s+(\w+)\s*=\s*([^;{]+);", stripped):
            try:
                self.constants[m.group(1)] = self.evaluate(m.group(2))
            except Unknown:
                pass
        for m in re.finditer(r"^[ \t]*#define[ \t]+(\w+)[ \t]+(\(?[0-9][0-9xXa-fA-FuUlL]*\)?)[ \t]*$", stripped, re.M):
            try:
                self.constants[m.group(1)] = self.evaluate(m.group(2))
            except Unknown:
                pass

    def evaluate(self, expr, namespace=""):
        """An integer constant expression of numbers, known constants,
        sizeof(known struct) and + - * / % << >> ( )."""
        def size_of(m):
            s = self.lookup(m.group(1).strip(), namespace)
            if s is None:
                raise Unknown(m.group(0))
            return str(s["size"])
        text = re.sub(r"\bsizeof\s*\(\s*([\w:\s]+?)\s*\)", size_of, expr)
        out = []
        for tok in re.findall(r"0[xX][0-9a-fA-F]+|\d+|[A-Za-z_][\w:]*|<<|>>|\S", text):
            if tok[0].isdigit():
                out.append(str(int(re.sub(r"[uUlL]+$", "", tok), 0)))
            elif tok[0].isalpha() or tok[0] == "_":
                name = tok.split("::")[-1]
                if name not in self.constants:
                    raise Unknown(tok)
                out.append(str(self.constants[name]))
            elif tok in ("+", "-", "*", "/", "%", "(", ")", "<<", ">>"):
                out.append("//" if tok == "/" else tok)
            else:
                raise Unknown(tok)
        if not out:
            raise Unknown(expr)
        try:
            return int(eval(" ".join(out), {"__builtins__": {}}, {}))  # only digits and operators remain
        except Exception:
            raise Unknown(expr)

    # -- structs

    def lookup(self, name, namespace):
        name = name.strip().lstrip(":")
        if name.startswith("struct "):
            name = name[len("struct "):].strip()
        candidates = []
        if namespace:
            candidates.append(namespace + "::" + name)
        candidates.append(name)
        for c in candidates:
            if c in self.structs:
                return self.structs[c]
        short = [s for q, s in self.structs.items() if q.split("::")[-1] == name.split("::")[-1]]
        return short[0] if len(short) == 1 else None

    def collect(self, path):
        with open(os.path.join(self.source, path), encoding="utf-8") as f:
            text = f.read()
        stripped = catalog.strip_comments(text)
        lines = text.split("\n")
        self.read_constants(stripped)
        spaces = namespaces(stripped)
        for m in re.finditer(r"\bstruct\s+(\w+)\s*(?:final\s*)?(:[^{;]*)?\{", stripped):
            end = catalog.matching_brace(stripped, m.end() - 1)
            if end < 0:
                continue
            ns = namespace_at(spaces, m.start())
            line = catalog.line_of(stripped, m.start())
            raw = {"name": m.group(1), "namespace": ns, "path": path, "line": line,
                   "body": (m.end(), end), "stripped": stripped, "lines": lines,
                   "base": m.group(2), "comment": comment_above(lines, line), "start": m.start()}
            # Blocks are defined right before the struct that holds them,
            # under one comment: it speaks of the last of them.
            before = self.raw[-1] if self.raw and self.raw[-1]["path"] == path else None
            if before and not raw["comment"] and re.fullmatch(r"\s*;\s*", stripped[before["body"][1] + 1:m.start()]):
                raw["comment"], before["comment"] = before["comment"], ""
            self.raw.append(raw)
        for m in re.finditer(r"\bstatic_assert\s*\(\s*(sizeof|offsetof)\s*\(\s*([\w:]+)\s*(?:,\s*([\w.\[\]]+)\s*)?\)"
                             r"\s*==\s*([^;]+?)\s*\)\s*;", stripped):
            self.asserts.append((path, catalog.line_of(stripped, m.start()), m.group(1), m.group(2), m.group(3),
                                 m.group(4), namespace_at(spaces, m.start())))

    def lay_out(self, raw):
        if raw["base"]:
            raise Unknown("a base class")
        ns = raw["namespace"]
        start, end = raw["body"]
        body = raw["stripped"][start:end]
        fields, offset, align = [], 0, 1
        depth, decl_start = 0, 0
        decls = []
        for i, c in enumerate(body):
            if c in "{(":
                depth += 1
            elif c in "})":
                depth -= 1
            elif c == ";" and depth == 0:
                decls.append((decl_start, body[decl_start:i]))
                decl_start = i + 1
        for at, decl in decls:
            d = " ".join(decl.split())
            if not d or d.startswith(("static_assert", "enum", "using", "typedef", "static ", "friend ",
                                      "constexpr ", "public", "private")):
                continue
            if "(" in re.sub(r"\[[^\]]*\]", "", d.split("=")[0]):
                raise Unknown("a member function")
            d = re.split(r"\s*=\s*|\s*\{", d)[0].strip()
            m = re.match(r"^((?:(?:const|unsigned|signed|long|short|struct)\s+)*[\w:]+)\s+(.*)$", d)
            if not m:
                raise Unknown(d)
            type_name = re.sub(r"^(const|struct)\s+", "", m.group(1)).replace("std::", "")
            line = catalog.line_of(raw["stripped"], start + at + len(decl) - len(decl.lstrip()))
            comment = trailing_comment(raw["lines"], line)
            for declarator in m.group(2).split(","):
                dm = re.match(r"^\s*(\w+)\s*((?:\[[^\]]+\]\s*)*)$", declarator)
                if not dm:
                    raise Unknown(declarator)
                dims = [self.evaluate(x, ns) for x in re.findall(r"\[([^\]]+)\]", dm.group(2))]
                if type_name in PRIMITIVES:
                    kind, size = PRIMITIVES[type_name]
                    el_align, el_size, type_out = size, size, kind
                else:
                    inner = self.lookup(type_name, ns)
                    if inner is None:
                        raise Unknown(type_name)
                    el_align, el_size, type_out = inner["align"], inner["size"], inner["qualified"]
                count = 1
                for x in dims:
                    count *= x
                offset = (offset + el_align - 1) // el_align * el_align
                field = {"name": dm.group(1), "type": type_out, "offset": offset, "size": el_size * count}
                if dims:
                    field["dims"] = dims
                if comment:
                    field["comment"] = comment
                fields.append(field)
                offset += el_size * count
                align = max(align, el_align)
        size = (offset + align - 1) // align * align
        qualified = (ns + "::" if ns else "") + raw["name"]
        return {"qualified": qualified, "size": size, "align": align, "fields": fields,
                "source": "%s:%d" % (raw["path"], raw["line"]), "comment": raw["comment"],
                "codes": sorted({int(c) for c in CODE.findall(raw["comment"])})}

    def lay_out_all(self):
        # A struct may use one defined later in another header: go round
        # until nothing more can be laid out.
        pending = list(self.raw)
        while pending:
            left, why = [], {}
            for raw in pending:
                try:
                    s = self.lay_out(raw)
                except Unknown as e:
                    left.append(raw)
                    why[id(raw)] = str(e)
                    continue
                self.structs[s["qualified"]] = s
            if len(left) == len(pending):
                for raw in left:
                    q = (raw["namespace"] + "::" if raw["namespace"] else "") + raw["name"]
                    self.skipped[q] = {"source": "%s:%d" % (raw["path"], raw["line"]), "why": why[id(raw)],
                                       "codes": [int(c) for c in CODE.findall(raw["comment"])]}
                break
            pending = left

    def check_asserts(self):
        for path, line, kind, type_name, member, expr, ns in self.asserts:
            s = self.lookup(type_name, ns)
            if s is None:
                continue
            try:
                want = self.evaluate(expr, ns)
            except Unknown:
                continue
            if kind == "sizeof":
                got = s["size"]
            else:
                got = member_offset(self, s, member)
                if got is None:
                    self.problems.append("%s:%d: offsetof(%s, %s) names a member this reader does not see"
                                         % (path, line, type_name, member))
                    continue
            if got != want:
                self.problems.append("%s:%d: the header asserts %s(%s%s) == %d, this reader lays it out at %d"
                                     % (path, line, kind, type_name, ", " + member if member else "", want, got))


def member_offset(reader, s, designator):
    """The offset of a member designator such as a.b[2].c, or None."""
    offset = 0
    for part in designator.split("."):
        m = re.match(r"^(\w+)((?:\[\d+\])*)$", part)
        if not m or s is None:
            return None
        f = next((f for f in s["fields"] if f["name"] == m.group(1)), None)
        if f is None:
            return None
        offset += f["offset"]
        indexes = [int(x) for x in re.findall(r"\[(\d+)\]", m.group(2))]
        el = f["size"] // max(1, product(f.get("dims", [1])))
        if indexes:
            strides = []
            dims = f.get("dims", [])
            for k in range(len(dims)):
                strides.append(el * product(dims[k + 1:]))
            offset += sum(i * st for i, st in zip(indexes, strides))
        s = reader.structs.get(f["type"])
    return offset


def product(xs):
    p = 1
    for x in xs:
        p *= x
    return p


WIRE_MEMBER = re.compile(r"\bWIRE_MEMBER(?:_NULL)?\s*\(\s*([\w:]+)\s*,\s*([\w.\[\]\s]+?)\s*,\s*"
                         r"(\"(?:[^\"\\]|\\.)*\"|nullptr)\s*,\s*(\"(?:[^\"\\]|\\.)*\"|nullptr)\s*\)")
DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)\(([^)]*)\)((?:[^\n\\]|\\\n|\\.)*)$", re.M)


def call_arguments(text, open_pos):
    """The arguments of the call whose '(' is at open_pos, and the
    position after its ')', or None."""
    args, depth, start = [], 0, open_pos + 1
    for i in range(open_pos, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[start:i])
                return [a.strip() for a in args], i + 1
        elif c == "," and depth == 1:
            args.append(text[start:i])
            start = i + 1
        elif c == '"':
            j = i + 1
            while j < len(text) and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
    return None


def expand_macros(text):
    """The text with the uses of its own function-like macros that lead to
    a field table entry written out, as the preprocessor would, keeping
    line breaks where they were. Tables are written through such short
    macros (M(T, member, key), CHANGE_FIELDS(T, prefix), ...)."""
    macros = {}
    for m in DEFINE.finditer(text):
        params = [p.strip() for p in m.group(2).split(",") if p.strip()]
        macros[m.group(1)] = (params, m.group(3).replace("\\\n", " "))
        text = text[:m.start()] + re.sub(r"[^\n]", " ", m.group(0)) + text[m.end():]
    useful = {n for n, (_, body) in macros.items() if "WIRE_MEMBER" in body}
    grew = True
    while grew:
        grew = False
        for n, (_, body) in macros.items():
            if n not in useful and any(re.search(r"\b%s\s*\(" % u, body) for u in useful):
                useful.add(n)
                grew = True
    for _ in range(8):
        changed = False
        for name in useful:
            params, body = macros[name]
            out, pos = [], 0
            for m in re.finditer(r"\b%s\s*\(" % name, text):
                if m.start() < pos:
                    continue
                got = call_arguments(text, m.end() - 1)
                if got is None:
                    continue
                args, end = got
                values = dict(zip(params, args + [""] * (len(params) - len(args))))
                expansion = re.sub(r"#\s*(\w+)", lambda x: json.dumps(values[x.group(1)])
                                   if x.group(1) in values else x.group(0), body)
                expansion = re.sub(r"\b\w+\b", lambda x: values.get(x.group(0), x.group(0)), expansion)
                out.append(text[pos:m.start()])
                out.append(" ".join(expansion.split()) + "\n" * text.count("\n", m.start(), end))
                pos = end
                changed = True
            out.append(text[pos:])
            text = "".join(out)
        if not changed:
            break
    return text


def read_field_tables(source, reader):
    """(struct, member) -> the JSON keys its field table entries give."""
    keys = {}
    for path in table_files(source):
        with open(os.path.join(source, path), encoding="utf-8") as f:
            text = expand_macros(catalog.strip_comments(f.read()))
        spaces = namespaces(text)
        for m in WIRE_MEMBER.finditer(text):
            s = reader.lookup(m.group(1), namespace_at(spaces, m.start()))
            if s is None:
                continue
            table = None
            for t in re.finditer(r"(\w+)\s*\[\s*\]\s*=\s*\{", text[:m.start()]):
                table = t.group(1)
            entry = {"table": table, "source": "%s:%d" % (path, catalog.line_of(text, m.start()))}
            for name, lit in (("get", m.group(3)), ("set", m.group(4))):
                if lit != "nullptr":
                    entry[name] = json.loads(lit)
            member = re.sub(r"\s", "", m.group(2))
            keys.setdefault((s["qualified"], member), []).append(entry)
    return keys


def read_log_names(source):
    names = {}
    path = os.path.join(source, "data", "trans", "en.txt")
    with open(path, encoding="utf-8") if os.path.exists(path) else open(os.devnull) as f:
        for line in f:
            number, sep, text = line.rstrip("\n").partition("=")
            if sep and number.strip().isdigit():
                names[number.strip()] = text
    main = {str(bit): names.get(str(index), "") for bit, index in LOG_MAIN_INDEX.items()}
    return {"main": main, "names": names, "source": "data/trans/en.txt"}


def read(source):
    """Everything the console decodes messages with, as one JSON object."""
    reader = Reader(source)
    for path in header_files(source):
        reader.collect(path)
    reader.lay_out_all()
    reader.check_asserts()
    keys = read_field_tables(source, reader)
    for s in reader.structs.values():
        for f in s["fields"]:
            k = keys.get((s["qualified"], f["name"]))
            if k:
                f["keys"] = k
    for (qualified, member), entries in keys.items():
        if "." in member or "[" in member:
            # A table entry for a member inside a member: put it on the
            # struct it is a member of, under the whole designator.
            s = reader.structs[qualified]
            s.setdefault("nestedKeys", {})[member] = entries
    # The operation-log record is named by its code's constant, not by a
    # comment above it.
    log = reader.structs.get("LogInfo")
    if log is not None and "CGI_LOG_CODE" in reader.constants:
        log["codes"] = sorted(set(log["codes"]) | {reader.constants["CGI_LOG_CODE"]})
        log["comment"] = log["comment"] or "operation-log record"
    codes = {}
    for s in reader.structs.values():
        for c in s["codes"]:
            codes.setdefault(str(c), []).append(s["qualified"])
    for q, skip in reader.skipped.items():
        if skip["codes"]:
            reader.problems.append("%s: struct %s names codes %s but cannot be laid out here (%s)"
                                   % (skip["source"], q, ", ".join(map(str, skip["codes"])), skip["why"]))
    return {"structs": reader.structs, "codes": dict(sorted(codes.items(), key=lambda kv: int(kv[0]))),
            "skipped": reader.skipped, "log": read_log_names(source), "problems": reader.problems}


def asserts_source(wire):
    """A C++ source that the compiler refuses unless every size and offset
    read here is the program's own."""
    includes = sorted({s["source"].split(":")[0] for s in wire["structs"].values()})
    out = ["// Generated by tools/console/catalog.py wire-asserts: the layouts the console",
           "// decodes daemon messages with, checked by the compiler.", "#include <cstddef>"]
    out += ['#include "%s"' % p for p in includes]
    for q, s in sorted(wire["structs"].items()):
        out.append("static_assert(sizeof(::%s) == %d);" % (q, s["size"]))
        for f in s["fields"]:
            out.append("static_assert(offsetof(::%s, %s) == %d);" % (q, f["name"], f["offset"]))
            out.append("static_assert(sizeof(((::%s *)nullptr)->%s) == %d);" % (q, f["name"], f["size"]))
    out.append("int main() { return 0; }")
    return "\n".join(out) + "\n"
