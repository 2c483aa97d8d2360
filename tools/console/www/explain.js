// What a request did, in words: its daemon messages decoded with the payload
// layouts the demo reads from the program's wire headers and field tables
// (/wire.json, from tools/console/catalog.py wire), its operation-log record,
// and the difference between two dumps of the configuration store. No page
// work here: console.js shows what these functions return.

const INT_TYPES = {
  i8: [1, "getInt8"], u8: [1, "getUint8"], i16: [2, "getInt16"], u16: [2, "getUint16"],
  i32: [4, "getInt32"], u32: [4, "getUint32"], f32: [4, "getFloat32"], f64: [8, "getFloat64"],
  i64: [8, "getBigInt64"], u64: [8, "getBigUint64"],
};
// Arrays longer than this show their elements that are not zero.
const SHORT_ARRAY = 16;

export function hexToBytes(hex) {
  const out = new Uint8Array(hex.length >> 1);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(hex.substr(i * 2, 2), 16);
  return out;
}

function allZero(bytes, from, to) {
  for (let i = from; i < to; i++) if (bytes[i]) return false;
  return true;
}

function textOf(bytes, from, width) {
  let end = from;
  while (end < from + width && bytes[end]) end++;
  return new TextDecoder().decode(bytes.subarray(from, end));
}

function number(view, type, at) {
  const [, getter] = INT_TYPES[type];
  const v = view[getter](at, true);
  return typeof v === "bigint" ? v.toString() : String(v);
}

// The JSON keys a field table gives a member: "key" or "get key / set key".
function keyText(entries) {
  if (!entries || !entries.length) return "";
  const seen = new Set();
  for (const e of entries) {
    if (e.get && e.set && e.get === e.set) seen.add(e.get);
    else {
      if (e.get) seen.add(`answered as ${e.get}`);
      if (e.set) seen.add(`filled from ${e.set}`);
    }
  }
  return [...seen].join(", ");
}

function keyTables(entries) {
  return entries && entries.length ? [...new Set(entries.map((e) => `${e.table} (${e.source})`))].join("; ") : "";
}

// Flattens one struct at `base` into rows {name, type, offset, value, keys}.
// nested: the field table entries a holding struct gives members of its
// members ("main.videoType"), with the path from that struct.
function flatten(wire, layout, bytes, view, base, prefix, rows, nested) {
  if (layout.nestedKeys) nested = { map: layout.nestedKeys, path: "" };
  for (const f of layout.fields) {
    const name = prefix + f.name;
    const at = base + f.offset;
    if (at >= bytes.length) break;
    const dims = f.dims || [];
    const count = dims.reduce((a, b) => a * b, 1);
    const elementSize = f.size / count;
    const keys = f.keys || (nested && nested.map[nested.path + f.name]);
    const inner = wire.structs[f.type];
    const cut = at + f.size > bytes.length;
    if (f.type === "char") {
      // A text of the last dimension; a table of texts one row each.
      const width = dims.length ? dims[dims.length - 1] : 1;
      const texts = count / width;
      for (let t = 0; t < texts; t++) {
        const from = at + t * width;
        if (from >= bytes.length) break;
        if (texts > 1 && allZero(bytes, from, Math.min(from + width, bytes.length))) continue;
        rows.push({ name: texts > 1 ? `${name}[${t}]` : name, type: `char[${width}]`, offset: from,
          value: JSON.stringify(textOf(bytes, from, Math.min(width, bytes.length - from))), keys, comment: f.comment });
      }
      continue;
    }
    if (inner) {
      // Of an array, the elements that are not all zero (the first when
      // every one is).
      const none = allZero(bytes, at, Math.min(at + f.size, bytes.length));
      let zero = 0;
      for (let i = 0; i < count; i++) {
        const from = at + i * elementSize;
        if (from >= bytes.length) break;
        if (count > 1 && allZero(bytes, from, Math.min(from + elementSize, bytes.length)) && !(none && i === 0)) {
          zero++;
          continue;
        }
        flatten(wire, inner, bytes, view, from, count > 1 ? `${name}${index(i, dims)}.` : `${name}.`, rows,
          nested && { map: nested.map, path: `${nested.path}${f.name}.` });
      }
      if (zero) {
        rows.push({ name: `${name}[…]`, type: f.type, offset: at, note: true,
          value: `${zero} of ${count} all zero, not shown` });
      }
      continue;
    }
    if (!INT_TYPES[f.type]) continue;
    if (!dims.length) {
      if (cut) break;
      rows.push({ name, type: f.type, offset: at, value: number(view, f.type, at), keys, comment: f.comment });
      continue;
    }
    const values = [];
    for (let i = 0; i < count && at + (i + 1) * elementSize <= bytes.length; i++) {
      values.push(number(view, f.type, at + i * elementSize));
    }
    let value;
    if (f.type === "u8" && count > SHORT_ARRAY) {
      value = allZero(bytes, at, Math.min(at + f.size, bytes.length))
        ? `${count} bytes, all zero`
        : `${count} bytes: ` + [...bytes.subarray(at, Math.min(at + 32, at + f.size))]
          .map((b) => b.toString(16).padStart(2, "0")).join(" ") + (count > 32 ? " …" : "");
    } else if (count > SHORT_ARRAY) {
      const set = values.map((v, i) => [i, v]).filter(([, v]) => v !== "0");
      value = set.length ? `[${count}] ` + set.slice(0, SHORT_ARRAY).map(([i, v]) => `${i}: ${v}`).join(", ") +
        (set.length > SHORT_ARRAY ? " …" : "") + "; the rest 0" : `[${count}] all 0`;
    } else {
      value = `[${values.join(", ")}]`;
    }
    rows.push({ name, type: `${f.type}[${dims.join("][")}]`, offset: at, value, keys, comment: f.comment });
  }
  return rows;
}

function index(i, dims) {
  const out = [];
  for (let k = dims.length - 1; k >= 0; k--) {
    out.unshift(i % dims[k]);
    i = Math.floor(i / dims[k]);
  }
  return out.map((x) => `[${x}]`).join("");
}

// The layout a message of `code` and `length` bytes is read with: the one
// its size fits exactly (a module's own first), whole records of one, or
// the largest that fits in it.
export function layoutFor(wire, code, length, moduleName) {
  const names = (wire && wire.codes[String(code)]) || [];
  const all = names.map((n) => wire.structs[n]).filter(Boolean);
  if (!all.length) return null;
  const own = (s) => (moduleName && s.qualified.startsWith(moduleName + "::") ? 0 : 1);
  const sorted = [...all].sort((a, b) => own(a) - own(b));
  const exact = sorted.find((s) => s.size === length);
  if (exact) return { layout: exact, records: 1 };
  const records = sorted.find((s) => s.size > 0 && length > s.size && length % s.size === 0);
  if (records) return { layout: records, records: length / records.size };
  const fits = sorted.filter((s) => s.size < length).sort((a, b) => b.size - a.size)[0];
  if (fits) return { layout: fits, records: 1, head: true };
  return { layout: sorted.sort((a, b) => a.size - b.size)[0], records: 1, short: true };
}

// {name, comment, source, rows, note} for one message; rows of the fields
// by name. Without a layout, short payloads show as 32-bit words and texts
// as text.
export function decodeMessage(wire, code, hex, moduleName) {
  const bytes = hexToBytes(hex || "");
  const view = new DataView(bytes.buffer);
  const found = layoutFor(wire, code, bytes.length, moduleName);
  if (!found) {
    const rows = [];
    let note = "No wire header names this code";
    if (bytes.length && bytes.length <= 16 && bytes.length % 4 === 0) {
      for (let at = 0; at < bytes.length; at += 4) {
        rows.push({ name: `word ${at / 4}`, type: "i32", offset: at, value: String(view.getInt32(at, true)) });
      }
      note += ": shown as 32-bit words";
    } else if (bytes.length && [...bytes].every((b, i) => (b >= 32 && b < 127) || (b === 0 && i > 0))) {
      rows.push({ name: "text", type: `char[${bytes.length}]`, offset: 0,
        value: JSON.stringify(textOf(bytes, 0, bytes.length)) });
      note += ": shown as text";
    }
    return { name: null, rows, note: bytes.length ? note + "." : "" };
  }
  const { layout, records } = found;
  const rows = [];
  for (let r = 0; r < records; r++) {
    flatten(wire, layout, bytes, view, r * layout.size, records > 1 ? `[${r}].` : "", rows, null);
  }
  for (const row of rows) {
    row.keyText = keyText(row.keys);
    row.keyTables = keyTables(row.keys);
  }
  let note = "";
  if (records > 1) note = `${records} records of ${layout.size} bytes.`;
  else if (found.head) note = `The first ${layout.size} of ${bytes.length} bytes are this layout; the rest is not decoded.`;
  else if (found.short) note = `Only ${bytes.length} of the layout's ${layout.size} bytes came: the fields inside them.`;
  return { name: layout.qualified, comment: layout.comment, source: layout.source, rows, note };
}

// The operation-log record (LogInfo, daemon/ipc.h) in the words the
// device's log shows, or null when the message is none.
export function decodeLogRecord(wire, code, hex) {
  if (!wire) return null;
  const names = wire.codes[String(code)] || [];
  const layoutName = names.find((n) => n === "LogInfo" || n === "LogInfoMask");
  if (!layoutName) return null;
  const bytes = hexToBytes(hex || "");
  const view = new DataView(bytes.buffer);
  let base = 0;
  let mask = null;
  let layout = wire.structs[layoutName];
  if (layoutName === "LogInfoMask") {
    const logField = layout.fields.find((f) => f.name === "log");
    const maskField = layout.fields.find((f) => f.name === "channel_mask");
    if (!logField || !maskField || bytes.length < layout.size) return null;
    base = logField.offset;
    mask = view.getBigUint64(maskField.offset, true);
    layout = wire.structs[logField.type];
  }
  if (!layout || bytes.length < base + layout.size) return null;
  const field = (name) => layout.fields.find((f) => f.name === name);
  const read = (name) => {
    const f = field(name);
    if (!f) return null;
    if (f.type === "char") return textOf(bytes, base + f.offset, f.size);
    return number(view, f.type, base + f.offset);
  };
  const log = wire.log || { main: {}, names: {} };
  const named = (n, table) => (table[n] ? `${n} (${table[n]})` : String(n));
  const record = {
    mainType: named(read("main_type"), log.main),
    subType: named(read("sub_type"), log.names),
    paramType: named(read("param_type"), log.names),
    channel: read("channel") === "0" ? "none" : read("channel"),
    user: read("user_name"),
    address: read("client_addr"),
    remote: read("remote") === "1" ? "yes" : "no",
    detailBytes: read("detail_size"),
  };
  if (mask !== null) {
    const chans = [];
    for (let i = 0n; i < 64n; i++) if ((mask >> i) & 1n) chans.push(String(i + 1n));
    record.channels = chans.join(", ") || "none";
  }
  return record;
}

// ---------------------------------------------------------------- the store

function rowKey(row) {
  // Key fields come first in every record family.
  const first = Object.keys(row)[0];
  return first === undefined ? "" : `${first}=${JSON.stringify(row[first])}`;
}

function fieldChanges(before, after) {
  const out = [];
  for (const k of new Set([...Object.keys(before), ...Object.keys(after)])) {
    const a = JSON.stringify(before[k]);
    const b = JSON.stringify(after[k]);
    if (a !== b) out.push({ field: k, before: before[k], after: after[k] });
  }
  return out;
}

// The rows of `rows` that `others` does not hold as they are, each equal
// row matched once.
function unmatched(rows, others) {
  const count = new Map();
  for (const r of others) {
    const j = JSON.stringify(r);
    count.set(j, (count.get(j) || 0) + 1);
  }
  return rows.filter((r) => {
    const j = JSON.stringify(r);
    if (!count.get(j)) return true;
    count.set(j, count.get(j) - 1);
    return false;
  });
}

// Rows of one family that differ: unchanged rows are matched whole, the
// rest pair up by their key members in order.
function diffRows(family, before, after) {
  const gone = unmatched(before, after);
  const come = unmatched(after, before);
  const keyOf = (r) => {
    const keys = Object.keys(r);
    // Two members where the first alone does not tell rows apart (channel
    // and index, say).
    return keys.slice(0, 2).map((k) => `${k}=${JSON.stringify(r[k])}`).join(", ");
  };
  const changes = [];
  const pending = [...come];
  for (const r of gone) {
    let i = pending.findIndex((c) => keyOf(c) === keyOf(r));
    if (i < 0) i = pending.findIndex((c) => rowKey(c) === rowKey(r));
    if (i >= 0) {
      const c = pending.splice(i, 1)[0];
      // Named by its leading members that stayed as they were.
      const same = [];
      for (const k of Object.keys(r).slice(0, 2)) {
        if (JSON.stringify(r[k]) !== JSON.stringify(c[k])) break;
        same.push(`${k}=${JSON.stringify(r[k])}`);
      }
      changes.push({ kind: "changed", family, key: same.join(", "), fields: fieldChanges(r, c) });
    } else {
      changes.push({ kind: "removed", family, key: keyOf(r), row: r });
    }
  }
  for (const c of pending) changes.push({ kind: "added", family, key: keyOf(c), row: c });
  return changes;
}

// What differs between two store dumps (nvrstore dump): {params, rows,
// schedules}, each a list of changes with before and after.
export function diffStore(before, after) {
  const params = [];
  const pb = before.params || {};
  const pa = after.params || {};
  for (const k of new Set([...Object.keys(pb), ...Object.keys(pa)])) {
    if (pb[k] !== pa[k]) {
      params.push({ kind: !(k in pb) ? "added" : !(k in pa) ? "removed" : "changed", key: k, before: pb[k], after: pa[k] });
    }
  }
  const rows = [];
  const rb = before.rows || {};
  const ra = after.rows || {};
  for (const family of new Set([...Object.keys(rb), ...Object.keys(ra)])) {
    rows.push(...diffRows(family, rb[family] || [], ra[family] || []));
  }
  const schedules = [];
  const key = (s) => `${s.table} channel ${s.chn}`;
  const sb = new Map((before.schedules || []).map((s) => [key(s), s]));
  const sa = new Map((after.schedules || []).map((s) => [key(s), s]));
  for (const k of new Set([...sb.keys(), ...sa.keys()])) {
    const a = sb.get(k);
    const b = sa.get(k);
    if (JSON.stringify(a) !== JSON.stringify(b)) {
      schedules.push({ kind: !a ? "added" : !b ? "removed" : "changed", key: k, before: a ? a.days : undefined,
        after: b ? b.days : undefined });
    }
  }
  return { params, rows, schedules };
}
