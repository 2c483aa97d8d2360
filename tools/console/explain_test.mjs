// The console's explanations (www/explain.js) under Node.js: messages decoded
// with the payload layouts read from this tree's headers, operation-log
// records, and store differences. The page itself is tested in Chromium
// (tests/e2e/console_test.py).
//
//   node --test tools/console/explain_test.mjs

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { decodeLogRecord, decodeMessage, diffStore, layoutFor } from "./www/explain.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const python = process.env.PYTHON || "python3";

function readWire() {
  const dir = mkdtempSync(path.join(tmpdir(), "wire."));
  try {
    execFileSync(python, [path.join(here, "catalog.py"), "wire", path.join(dir, "wire.json")], { stdio: "pipe" });
    return JSON.parse(readFileSync(path.join(dir, "wire.json"), "utf8"));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const wire = readWire();

// Little-endian words as hex, as the simulator logs payloads.
function words(...values) {
  return values.map((v) => {
    const b = Buffer.alloc(4);
    b.writeInt32LE(v);
    return b.toString("hex");
  }).join("");
}

function fields(decoded) {
  return Object.fromEntries(decoded.rows.map((r) => [r.name, r.value]));
}

test("a payload is decoded by the layout of its code, fields by name", () => {
  // 3325: four input blocks, the count, a reserved word and the mask.
  const hex = words(0, 1, 0, 0) + words(0, 0, 1, 2) + words(0, 0, 0, 0) + words(0, 0, 0, 0) +
    words(2, 0) + words(5, 0);
  const d = decodeMessage(wire, 3325, hex, "alarms");
  assert.equal(d.name, "alarms::CameraAlarmInSet");
  const f = fields(d);
  assert.equal(f["alarm[0].alarmEnable"], "1");
  assert.equal(f["alarm[1].alarmId"], "1");
  assert.equal(f["alarm[1].alarmType"], "2");
  assert.equal(f["alarm[2].alarmEnable"], undefined); // all zero: one line for both
  assert.equal(f["alarm[…]"], "2 of 4 all zero, not shown");
  assert.equal(f.alarmCnt, "2");
  assert.equal(f["mask.low"], "5");
  assert.equal(d.note, "");
});

test("lengths other than the layout's", () => {
  const cases = [
    // [code, hex, layout, note, fields]
    [1417, words(3, 0, 4, 0), "alarms::MaskNotice", "2 records of 8 bytes.",
      { "[0].low": "3", "[0].high": "0", "[1].low": "4", "[1].high": "0" }],
    [1417, words(7), "alarms::MaskNotice", "Only 4 of the layout's 8 bytes came: the fields inside them.",
      { low: "7" }],
    [1417, words(1, 2) + "ff", "alarms::MaskNotice", "The first 8 of 9 bytes are this layout; the rest is not decoded.",
      { low: "1", high: "2" }],
    [1, words(5, -1), null, "No wire header names this code: shown as 32-bit words.",
      { "word 0": "5", "word 1": "-1" }],
    [1, Buffer.from("hostname\0").toString("hex"), null, "No wire header names this code: shown as text.",
      { text: '"hostname"' }],
    [1, "", null, "", {}],
  ];
  for (const [code, hex, layout, note, want] of cases) {
    const d = decodeMessage(wire, code, hex, "alarms");
    assert.equal(d.name, layout, `${code} ${hex}`);
    assert.equal(d.note, note, `${code} ${hex}`);
    assert.deepEqual(fields(d), want, `${code} ${hex}`);
  }
});

test("a code two layouts name is read with the one of its size, the module's own first", () => {
  for (const [code, names] of Object.entries(wire.codes)) {
    for (const name of names) {
      const size = wire.structs[name].size;
      const chosen = layoutFor(wire, Number(code), size, name.split("::")[0]).layout;
      assert.equal(chosen.size, size, `${code} ${name}`);
      if (names.filter((n) => wire.structs[n].size === size).length === 1) assert.equal(chosen.qualified, name);
    }
  }
});

test("texts, 64-bit numbers and the JSON keys of the field tables", () => {
  const rec = Buffer.alloc(672);
  rec.writeInt32LE(4, 0);
  rec.writeBigInt64LE(204n, 8);
  rec.writeInt32LE(911, 24);
  rec.writeInt32LE(1, 28);
  rec.writeInt32LE(3, 32);
  rec.write("10.0.0.7", 36);
  rec.write("x".repeat(64), 82); // no terminator: cut at its width
  const hex = rec.toString("hex");
  const f = fields(decodeMessage(wire, 3485, hex));
  assert.equal(f.sub_type, "204");
  assert.equal(f.client_addr, '"10.0.0.7"');
  assert.equal(f.user_name, JSON.stringify("x".repeat(64)));
  assert.deepEqual(decodeLogRecord(wire, 3485, hex), {
    mainType: "4 (Operation)", subType: "204 (Settings changed)", paramType: "911 (Alarm inputs)",
    channel: "3", user: "x".repeat(64), address: "10.0.0.7", remote: "yes", detailBytes: "0",
  });
  assert.equal(decodeLogRecord(wire, 1417, words(1, 0)), null);
  const masked = Buffer.concat([rec, Buffer.from("0500000000000080", "hex")]);
  assert.equal(decodeLogRecord(wire, 3509, masked.toString("hex")).channels, "1, 3, 64");

  // A member a field table answers: its key beside it (cameras' 1218
  // payload, the event stream of kEventStreamTable).
  const stream = decodeMessage(wire, 1218, words(2, 0, 1, 25, 4096, 50), "cameras");
  assert.equal(stream.name, "cameras::EventStream");
  const bitrate = stream.rows.find((r) => r.name === "bitrate");
  assert.equal(bitrate.value, "4096");
  assert.equal(bitrate.keyText, "bitrate");
  assert.match(bitrate.keyTables, /^kEventStream \(modules\/cameras\/wire_fields\.cpp:\d+\)$/);
  assert.equal(stream.rows.find((r) => r.name === "reserved").keyText, "");
});

test("store differences: parameters, rows by their key members, schedules", () => {
  const before = {
    params: { a: "1", gone: "x", same: "s" },
    rows: {
      camera: [{ id: 0, deleted: 0, name: "A" }, { id: 1, deleted: 0, name: "B" }, { id: 2, deleted: 0, name: "C" }],
      osd: [{ camId: 1, camName: "CAM2", x: 0 }],
      user: [{ id: 0, name: "admin" }],
    },
    schedules: [{ table: "motion", chn: 0, days: [] }, { table: "old", chn: 1, days: [] }],
  };
  const after = {
    params: { a: "2", added: "y", same: "s" },
    rows: {
      camera: [{ id: 0, deleted: 0, name: "A" }, { id: 1, deleted: 0, name: "Gate" }, { id: 2, deleted: 0, name: "C" }],
      osd: [{ camId: 1, camName: "Gate", x: 0 }],
      user: [{ id: 0, name: "admin" }, { id: 1, name: "guest" }],
    },
    schedules: [{ table: "motion", chn: 0, days: [[0, 0, ["08:00", "18:00", 1]]] }],
  };
  const d = diffStore(before, after);
  assert.deepEqual(d.params.map((p) => [p.kind, p.key, p.before, p.after]).sort(), [
    ["added", "added", undefined, "y"], ["changed", "a", "1", "2"], ["removed", "gone", "x", undefined]]);
  assert.deepEqual(d.rows, [
    { kind: "changed", family: "camera", key: "id=1, deleted=0", fields: [{ field: "name", before: "B", after: "Gate" }] },
    { kind: "changed", family: "osd", key: "camId=1", fields: [{ field: "camName", before: "CAM2", after: "Gate" }] },
    { kind: "added", family: "user", key: "id=1, name=\"guest\"", row: { id: 1, name: "guest" } },
  ]);
  assert.deepEqual(d.schedules.map((s) => [s.kind, s.key]), [["changed", "motion channel 0"], ["removed", "old channel 1"]]);
  assert.deepEqual(diffStore(after, after), { params: [], rows: [], schedules: [] });
});
