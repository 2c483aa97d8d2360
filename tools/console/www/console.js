// The console of the simulated recorder: log in, pick any request of the
// catalogue, edit its parameter text, send it to webcgi as the recorder's
// interface would, and see the whole answer and what the request did: the
// daemon messages it caused, decoded by name, its operation-log record, and
// what it changed in the store. Everything comes from the demo's own web
// server: the catalogue and the payload layouts (generated from the
// sources), webcgi, the simulator's log and the store's dump.

import { md5Hex } from "./md5.js";
import { decodeLogRecord, decodeMessage, diffStore } from "./explain.js";

const CGI = "/cgi-bin/webcgi";
const CATALOGUE = "/requests.json";
const DAEMON_LOG = "/coresim.log";
const WIRE = "/wire.json";
const STORE = "/store.json";
const STORE_ROWS_SHOWN = 500;
// Messages reach the simulator's log a moment after webcgi sent them.
const WATCH_MS = 1500;
const POLL_MS = 100;
const PREVIEW_BYTES = 16;

// Codes that every module sends the same way.
const KNOWN_CODES = {
  1702: "settings-changed notice",
  3485: "operation-log record",
  3509: "operation-log record (channel mask)",
};

const $ = (id) => document.getElementById(id);
const state = {
  catalogue: null,
  byName: new Map(),
  current: null,
  exchange: 0,
  session: null,
  blobUrl: null,
  kind: "json",
  wire: null,
};

function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === "class") node.className = v;
    else if (k === "data") Object.assign(node.dataset, v);
    else node[k] = v;
  }
  for (const c of children) node.append(c);
  return node;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function fatal(text) {
  $("fatal").textContent = text;
  $("fatal").hidden = false;
}

// ------------------------------------------------------------------ catalogue

async function loadCatalogue() {
  let res;
  try {
    res = await fetch(CATALOGUE, { cache: "no-store" });
  } catch (e) {
    throw new Error(`the request catalogue ${CATALOGUE} cannot be read: ${e.message}`);
  }
  if (!res.ok) throw new Error(`the request catalogue ${CATALOGUE} answered HTTP ${res.status}; scripts/demo generates it`);
  const cat = await res.json();
  if (!Array.isArray(cat.requests) || !Array.isArray(cat.modules)) throw new Error("the request catalogue has no requests");
  state.catalogue = cat;
  for (const r of cat.requests) state.byName.set(r.name, r);
}

// The payload layouts; without them messages show their bytes only.
async function loadWire() {
  try {
    const res = await fetch(WIRE, { cache: "no-store" });
    if (res.ok) state.wire = await res.json();
  } catch {
    state.wire = null;
  }
}

function paramLabel(r) {
  const cat = state.catalogue;
  const label = cat.paramKinds[r.param] || r.param;
  return r.upload ? `${label} (${cat.uploadKinds[r.upload] || r.upload})` : label;
}

function answerLabel(r) {
  return state.catalogue.answerKinds[r.answer] || r.answer;
}

function haystack(r) {
  return [r.name, r.handler, r.moduleName, `module ${r.module}`, r.summary, paramLabel(r), answerLabel(r)]
    .join(" ")
    .toLowerCase();
}

function renderList() {
  const words = $("search").value.toLowerCase().split(/\s+/).filter(Boolean);
  const list = $("request-list");
  list.replaceChildren();
  let shown = 0;
  for (const m of state.catalogue.modules) {
    const matches = m.requests
      .map((n) => state.byName.get(n))
      .filter((r) => words.every((w) => haystack(r).includes(w)));
    if (!matches.length) continue;
    shown += matches.length;
    const box = el("details", { open: true, data: { module: m.name } },
      el("summary", {}, `Module ${m.number} · ${m.name} `, el("span", { class: "count" }, `(${matches.length})`)));
    for (const r of matches) {
      const b = el("button", { type: "button", class: "req", title: r.summary || r.handler, data: { name: r.name } },
        el("span", { class: "name" }, r.name), el("span", { class: "handler" }, r.handler));
      if (state.current && state.current.name === r.name) b.classList.add("current");
      b.addEventListener("click", () => select(r.name));
      box.append(b);
    }
    list.append(box);
  }
  const total = state.catalogue.requests.length;
  $("catalogue-count").textContent = words.length
    ? `${shown} of ${total} requests`
    : `${total} requests in ${state.catalogue.modules.length} modules`;
}

// -------------------------------------------------------------------- editing

function exampleFor(r) {
  if (r.example === null || r.example === undefined) return r.param === "json" ? "{}" : "";
  if (r.param !== "json") return r.example;
  try {
    return JSON.stringify(JSON.parse(r.example), null, 2);
  } catch {
    return r.example;
  }
}

function select(name) {
  const r = state.byName.get(name);
  if (!r) return;
  state.current = r;
  history.replaceState(null, "", "#" + name);
  for (const b of document.querySelectorAll("button.req")) b.classList.toggle("current", b.dataset.name === name);

  $("request").hidden = false;
  $("request-name").textContent = r.name;
  $("request-handler").textContent = r.handler;
  $("request-summary").textContent = r.summary || `Not described yet (modules/${r.moduleName}/requests.json).`;
  const facts = [
    ["module", `${r.module} · ${r.moduleName}`],
    ["table row", r.source],
    ["parameter", paramLabel(r)],
    ["answer", answerLabel(r)],
    ["address", location.origin + CGI + r.name],
  ];
  $("request-facts").replaceChildren(...facts.flatMap(([k, v]) => [el("dt", {}, k), el("dd", {}, v)]));

  $("send-kind").value = r.param;
  state.kind = r.param;
  $("editor").value = r.param === "json" ? exampleFor(r) : "";
  $("query").value = r.param === "query" || r.param === "upload" ? exampleFor(r) : "";
  $("file").value = "";
  $("send-error").textContent = "";
  $("curl").hidden = true;
  showKind();
}

function showKind() {
  const kind = $("send-kind").value;
  $("edit-json").hidden = kind !== "json";
  $("edit-query").hidden = kind !== "query" && kind !== "upload";
  $("edit-upload").hidden = kind !== "upload";
  $("edit-none").hidden = kind !== "none";
  $("check-json-label").hidden = kind !== "json";
  $("format").hidden = kind !== "json";
  checkEditor();
}

// Switching between a JSON body and a query keeps the text the user has.
function changeKind(from, to) {
  if (from === "json" && (to === "query" || to === "upload")) {
    const text = $("editor").value;
    try {
      $("query").value = JSON.stringify(JSON.parse(text));
    } catch {
      $("query").value = text;
    }
  } else if ((from === "query" || from === "upload") && to === "json") {
    $("editor").value = $("query").value;
  }
  showKind();
}

function jsonProblem(text) {
  if (text.trim() === "") return null;
  try {
    JSON.parse(text);
    return null;
  } catch (e) {
    return e.message;
  }
}

function checkEditor() {
  const out = $("editor-check");
  const text = $("editor").value;
  const problem = jsonProblem(text);
  out.className = "check " + (problem ? "bad" : "good");
  out.textContent = problem
    ? `Not JSON: ${problem}`
    : text.trim() === "" ? "Empty: the request gets an empty parameter text." : "Valid JSON.";
}

function formatEditor() {
  try {
    $("editor").value = JSON.stringify(JSON.parse($("editor").value), null, 2);
  } catch {
    /* the check line already says why */
  }
  checkEditor();
}

// --------------------------------------------------------------------- sending

function requestFromEditors() {
  const r = state.current;
  const kind = $("send-kind").value;
  const req = { name: r.name, kind };
  if (kind === "json") {
    req.body = $("editor").value;
    const problem = $("check-json").checked ? jsonProblem(req.body) : null;
    if (problem) {
      throw new Error(`Not sent: the parameter text is not JSON (${problem}). ` +
        "Untick \"check JSON before sending\" to send it as it is.");
    }
  } else if (kind === "query") {
    req.query = $("query").value;
  } else if (kind === "upload") {
    req.file = $("file").files[0];
    req.query = $("query").value;
    if (!req.file) throw new Error("Not sent: choose the file to upload.");
  }
  return req;
}

function fetchArgs(req) {
  let url = CGI + req.name;
  const init = { method: "GET", cache: "no-store", credentials: "same-origin", redirect: "follow" };
  // '#' would end the address; everything else goes as the browser sends it.
  const query = (q) => (q ? "?" + q.replace(/#/g, "%23") : "");
  if (req.kind === "json") {
    init.method = "POST";
    init.headers = { "Content-Type": "application/json" };
    init.body = req.body;
  } else if (req.kind === "query") {
    url += query(req.query);
  } else if (req.kind === "upload") {
    url += query(req.query);
    const form = new FormData();
    form.append("file", req.file, req.file.name);
    init.method = "POST";
    init.body = form;
  }
  return { url: new URL(url, location.origin).href, init };
}

const shellWord = (s) => "'" + s.replace(/'/g, "'\\''") + "'";

function curlLine(req) {
  const words = ["curl -s -i"];
  if (document.cookie) words.push("-b " + shellWord(document.cookie));
  if (req.kind === "json") words.push("-H 'Content-Type: application/json'", "--data-binary " + shellWord(req.body));
  if (req.kind === "upload") words.push("-F " + shellWord("file=@" + (req.file ? req.file.name : "FILE")));
  words.push(shellWord(fetchArgs(req).url));
  return words.join(" ");
}

async function onSend() {
  $("send-error").textContent = "";
  let req;
  try {
    req = requestFromEditors();
  } catch (e) {
    $("send-error").textContent = e.message;
    return;
  }
  await exchange(req);
}

function onCurl() {
  const box = $("curl");
  try {
    const req = requestFromEditors();
    box.textContent = curlLine(req);
    box.hidden = false;
    $("send-error").textContent = "";
  } catch (e) {
    $("send-error").textContent = e.message.replace(/^Not sent/, "No curl line");
  }
}

// One request to webcgi with its answer and daemon messages shown; the
// log-in and log-out go the same way. Resolves to {res, bytes} or null.
async function exchange(req) {
  const id = ++state.exchange;
  const { url, init } = fetchArgs(req);
  $("send").disabled = true;
  // Until the answer is in, nothing on the page belongs to this request.
  $("messages").dataset.state = "sending";
  $("store").dataset.state = "sending";
  const [offset, before] = await Promise.all([daemonLogSize(), storeDump()]);
  const started = performance.now();
  let res, bytes;
  try {
    res = await fetch(url, init);
    bytes = new Uint8Array(await res.arrayBuffer());
  } catch (e) {
    $("send").disabled = false;
    showNoAnswer(req, e);
    return null;
  }
  const ms = performance.now() - started;
  $("send").disabled = false;
  showAnswer(req, res, bytes, ms);
  watchDaemonLog(id, offset, state.byName.get(req.name));
  showStoreChanges(id, before);
  return { res, bytes };
}

// --------------------------------------------------------------------- answers

function showNoAnswer(req, error) {
  $("result").hidden = false;
  $("result-name").textContent = req.name;
  $("result-status").textContent = "No answer";
  $("result-status").className = "fail";
  $("result-time").textContent = "";
  $("result-note").textContent = `The web server could not be reached: ${error.message}. Is scripts/demo still running?`;
  $("result-headers").tBodies[0].replaceChildren();
  $("result-download").hidden = true;
  $("result-body").textContent = "";
}

function isDownload(type, disposition, bytes) {
  if (/attachment/i.test(disposition)) return true;
  if (!bytes.length) return false;
  if (type) return !/^(text\/|application\/json)/i.test(type);
  return bytes.includes(0);
}

function downloadName(disposition, req) {
  const m = /filename\*?=(?:UTF-8'')?"?([^";]+)"?/i.exec(disposition);
  const name = m ? decodeURIComponent(m[1]).split(/[\\/]/).pop() : "";
  return name || req.name.slice(1).replace(/[^\w.-]/g, "_") + ".bin";
}

function showAnswer(req, res, bytes, ms) {
  $("result").hidden = false;
  $("result-name").textContent = req.name;
  const status = $("result-status");
  status.textContent = `HTTP ${res.status} ${res.statusText}`.trim();
  status.className = res.ok ? "ok" : "fail";
  $("result-time").textContent = `${Math.round(ms)} ms, ${bytes.length} bytes`;

  const notes = [];
  if (res.redirected) {
    notes.push(`webcgi answered with a redirect to ${res.url}; shown is what that address answered.`);
  }
  if (res.status === 500) {
    notes.push("webcgi wrote nothing (a name no module registers, or input this request ignores); " +
      "the web server answers 500 for an empty CGI answer.");
  }

  const rows = [];
  for (const [k, v] of res.headers) rows.push(el("tr", {}, el("td", {}, k), el("td", {}, v)));
  $("result-headers").tBodies[0].replaceChildren(...rows);

  const type = res.headers.get("content-type") || "";
  const disposition = res.headers.get("content-disposition") || "";
  if (state.blobUrl) URL.revokeObjectURL(state.blobUrl);
  state.blobUrl = null;
  const download = $("result-download");
  const body = $("result-body");
  if (isDownload(type, disposition, bytes)) {
    state.blobUrl = URL.createObjectURL(new Blob([bytes], { type: type || "application/octet-stream" }));
    const name = downloadName(disposition, req);
    download.replaceChildren(`A file of ${bytes.length} bytes (${type || "no content type"}): `,
      el("a", { id: "download-link", href: state.blobUrl, download: name }, `save as ${name}`));
    download.hidden = false;
    body.textContent = "";
    body.hidden = true;
  } else {
    download.hidden = true;
    body.hidden = false;
    const text = new TextDecoder().decode(bytes);
    body.textContent = text === "" ? "(empty body)" : text;
    if (text.trim() !== "") {
      try {
        body.textContent = JSON.stringify(JSON.parse(text), null, 2);
        if (!/json/i.test(type)) notes.push(`A JSON text, sent as ${type || "no content type"}.`);
      } catch {
        if (/json/i.test(type)) notes.push("Sent as JSON, but the body is not valid JSON: shown as it came.");
      }
    }
  }
  $("result-note").textContent = notes.join(" ");
}

// ------------------------------------------------------------ daemon messages

async function daemonLogSize() {
  try {
    const res = await fetch(DAEMON_LOG, { method: "HEAD", cache: "no-store" });
    if (!res.ok) return null;
    return Number(res.headers.get("content-length") || 0);
  } catch {
    return null;
  }
}

// The whole lines written to the log from byte `from` on.
async function readDaemonLog(from) {
  const res = await fetch(DAEMON_LOG, { headers: { Range: `bytes=${from}-` }, cache: "no-store" });
  if (res.status === 416 || !res.ok) return { lines: [], next: from };
  let buf = new Uint8Array(await res.arrayBuffer());
  if (res.status === 200) buf = buf.subarray(from);
  const end = buf.lastIndexOf(10);
  if (end < 0) return { lines: [], next: from };
  const text = new TextDecoder().decode(buf.subarray(0, end));
  return { lines: text.split("\n").filter((l) => l.trim() !== ""), next: from + end + 1 };
}

function hexBytes(hex, from, to) {
  const out = [];
  for (let i = from; i < to; i++) out.push(hex.substr(i * 2, 2));
  return out.join(" ");
}

function hexDump(hex) {
  const lines = [];
  const n = hex.length / 2;
  for (let off = 0; off < n; off += 16) {
    const end = Math.min(off + 16, n);
    let ascii = "";
    for (let i = off; i < end; i++) {
      const c = parseInt(hex.substr(i * 2, 2), 16);
      ascii += c >= 32 && c < 127 ? String.fromCharCode(c) : ".";
    }
    lines.push(`${off.toString(16).padStart(4, "0")}  ${hexBytes(hex, off, end).padEnd(47)}  ${ascii}`);
  }
  return lines.join("\n");
}

// The row of one logged message and the row of its decoded fields.
function messageRows(n, line, request) {
  let m;
  try {
    m = JSON.parse(line);
  } catch {
    return [el("tr", {}, el("td", {}, String(n)), el("td", { colSpan: 4 }, line))];
  }
  const hex = typeof m.payload === "string" ? m.payload : "";
  const bytes = hex.length / 2;
  const time = new Date(m.time * 1000);
  const clock = time.toLocaleTimeString([], { hour12: false }) + "." + String(time.getMilliseconds()).padStart(3, "0");
  const preview = bytes
    ? hexBytes(hex, 0, Math.min(bytes, PREVIEW_BYTES)) + (bytes > PREVIEW_BYTES ? ` … (${bytes} bytes)` : "")
    : "(none)";
  const payload = el("td", { class: "payload", title: bytes ? "Click for a dump of the whole payload" : "" }, preview);
  let open = false;
  payload.addEventListener("click", () => {
    if (!bytes) return;
    open = !open;
    payload.replaceChildren(open ? el("pre", {}, hexDump(hex)) : preview);
  });
  const decoded = state.wire ? decodeMessage(state.wire, m.code, hex, request && request.moduleName) : null;
  const code = el("td", { class: "code" }, String(m.code));
  const name = decoded && decoded.name ? decoded.name.replace(/^\w+::/, "") : KNOWN_CODES[m.code];
  if (name) code.append(el("span", { class: "known code-name", title: decoded?.source || "" }, name));
  const row = el("tr", { class: "message", data: { code: String(m.code), length: String(m.length),
    layout: decoded?.name || "" } },
  el("td", {}, String(n)), el("td", {}, clock), code, el("td", { class: "length" }, String(m.length)), payload);
  if (!decoded || (!decoded.rows.length && !decoded.note)) return [row];
  return [row, decodedRow(m, decoded)];
}

function decodedRow(m, decoded) {
  const box = el("td", { colSpan: 5 });
  if (decoded.comment) box.append(el("p", { class: "layout-comment" }, decoded.comment));
  if (decoded.note) box.append(el("p", { class: "hint" }, decoded.note));
  if (decoded.rows.length) {
    const body = el("tbody");
    for (const r of decoded.rows) {
      const key = el("td", { class: "key", title: r.keyTables || "" }, r.keyText || "");
      body.append(el("tr", { class: r.note ? "field more" : "field", data: { field: r.name, value: r.value } },
        el("td", { class: "field-name", title: r.comment || "" }, r.name),
        el("td", { class: "field-value" }, r.value),
        el("td", { class: "field-type" }, `${r.type} @${r.offset}`), key));
    }
    box.append(el("table", { class: "fields" },
      el("thead", {}, el("tr", {}, el("th", {}, "field"), el("th", {}, "value"), el("th", {}, "type @offset"),
        el("th", { title: "The member the module's field table answers it as or fills it from" }, "JSON key"))), body));
  }
  return el("tr", { class: "decoded", data: { code: String(m.code) } }, box);
}

// The operation-log records among the messages, in the device log's words.
function showLogRecords(records) {
  const box = $("oplog");
  box.replaceChildren();
  box.hidden = !records.length;
  const labels = [["mainType", "main type"], ["subType", "sub type"], ["paramType", "parameter type"],
    ["channel", "channel"], ["channels", "channels"], ["user", "user"], ["address", "address"],
    ["remote", "over the network"], ["detailBytes", "detail bytes"]];
  for (const { n, code, record } of records) {
    const list = el("dl", { class: "oplog-record", data: { code: String(code) } });
    for (const [k, label] of labels) {
      if (record[k] === undefined) continue;
      list.append(el("dt", {}, label), el("dd", { data: { name: k } }, record[k] === "" ? "(empty)" : record[k]));
    }
    box.append(el("h3", {}, `Operation-log record (message ${n}, code ${code})`), list);
  }
}

async function watchDaemonLog(id, offset, request) {
  const box = $("messages");
  const body = $("message-table").tBodies[0];
  box.hidden = false;
  box.dataset.state = "watching";
  body.replaceChildren();
  const note = $("messages-note");
  if (offset === null) {
    note.textContent = `The simulator's message log is not served here (scripts/demo serves it at ${DAEMON_LOG}).`;
    box.dataset.state = "done";
    return;
  }
  note.textContent = "Messages the daemon simulator received since this request was sent (from any client).";
  const until = performance.now() + WATCH_MS;
  let count = 0;
  let at = offset;
  const records = [];
  showLogRecords(records);
  for (;;) {
    let got;
    try {
      got = await readDaemonLog(at);
    } catch {
      got = { lines: [], next: at };
    }
    if (id !== state.exchange) return; // a newer request owns the table now
    at = got.next;
    for (const line of got.lines) {
      body.append(...messageRows(++count, line, request));
      let m = null;
      try {
        m = JSON.parse(line);
      } catch {
        /* shown as it came */
      }
      const record = m && state.wire ? decodeLogRecord(state.wire, m.code, m.payload) : null;
      if (record) {
        records.push({ n: count, code: m.code, record });
        showLogRecords(records);
      }
    }
    if (performance.now() >= until) break;
    await sleep(POLL_MS);
  }
  if (!count) {
    body.append(el("tr", { class: "empty" }, el("td", { colSpan: 5 }, "The request sent no message to the daemon.")));
  }
  box.dataset.state = "done";
}

// ----------------------------------------------------------------- the store

async function storeDump() {
  try {
    const res = await fetch(STORE, { cache: "no-store" });
    if (!res.ok) return { error: `${STORE} answered HTTP ${res.status}` };
    return { dump: await res.json() };
  } catch (e) {
    return { error: `${STORE} cannot be read: ${e.message}` };
  }
}

const shown = (v) => (v === undefined ? "(none)" : JSON.stringify(v));

function diffLine(kind, what, before, after) {
  return el("tr", { class: `change ${kind}`, data: { kind, what } },
    el("td", { class: "what" }, what), el("td", { class: "kind" }, kind),
    el("td", { class: "before" }, before), el("td", { class: "after" }, after));
}

// A stored schedule, day by day: [day set, reserved, [start, end, action
// type]...] each; runs of equal days in one line.
function scheduleText(days) {
  if (!days) return "(none)";
  if (!Array.isArray(days) || !days.length) return "no periods";
  const dayText = (d) => {
    if (!Array.isArray(d)) return JSON.stringify(d);
    const slots = d.slice(2).map((p) => (Array.isArray(p) ? `${p[0]}–${p[1]} type ${p[2]}` : JSON.stringify(p)));
    return (slots.join(", ") || "no periods") + (d[0] ? ` (day set ${d[0]})` : "");
  };
  const lines = [];
  for (let i = 0; i < days.length;) {
    const text = dayText(days[i]);
    let j = i;
    while (j + 1 < days.length && dayText(days[j + 1]) === text) j++;
    lines.push(`${i === j ? `day ${i}` : `days ${i}–${j}`}: ${text}`);
    i = j + 1;
  }
  return lines.join("\n");
}

async function showStoreChanges(id, before) {
  const box = $("store");
  const note = $("store-note");
  const out = $("store-diff");
  box.hidden = false;
  box.dataset.state = "reading";
  const after = await storeDump();
  if (id !== state.exchange) return;
  out.replaceChildren();
  if (before.error || after.error) {
    note.textContent = `The store's dump is not served here (${before.error || after.error}); scripts/demo serves it at ${STORE}.`;
    box.dataset.state = "done";
    return;
  }
  const diff = diffStore(before.dump, after.dump);
  const body = el("tbody");
  for (const p of diff.params) body.append(diffLine(p.kind, `parameter ${p.key}`, shown(p.before), shown(p.after)));
  for (const r of diff.rows) {
    const what = `${r.family} {${r.key}}`;
    if (r.kind === "changed") {
      for (const f of r.fields) body.append(diffLine("changed", `${what}.${f.field}`, shown(f.before), shown(f.after)));
    } else {
      body.append(diffLine(r.kind, what, r.kind === "removed" ? shown(r.row) : "(none)",
        r.kind === "added" ? shown(r.row) : "(none)"));
    }
  }
  for (const c of diff.schedules) {
    body.append(diffLine(c.kind, `schedule ${c.key}`, scheduleText(c.before), scheduleText(c.after)));
  }
  const changes = body.rows.length;
  // A reset to the defaults changes thousands of values: the page shows
  // the first ones and says how many there are.
  while (body.rows.length > STORE_ROWS_SHOWN) body.lastChild.remove();
  note.textContent = changes
    ? `${changes} change(s) between the store's dumps before and after the request (any client's changes in between show too)` +
      (changes > STORE_ROWS_SHOWN ? `; the first ${STORE_ROWS_SHOWN} are shown.` : ".")
    : "The request changed nothing in the store.";
  if (changes) {
    out.append(el("table", { id: "store-table" },
      el("thead", {}, el("tr", {}, el("th", {}, "what"), el("th", {}, ""), el("th", {}, "before"), el("th", {}, "after"))),
      body));
  }
  box.dataset.state = "done";
}

// ------------------------------------------------------------------- sessions

function setCookie(name, value) {
  document.cookie = `${name}=${value}; path=/; SameSite=Strict`;
}

function clearCookie(name) {
  document.cookie = `${name}=; path=/; max-age=0; SameSite=Strict`;
}

const answerText = (bytes) => new TextDecoder().decode(bytes);

async function onLogin(ev) {
  ev.preventDefault();
  const user = $("login-user").value.trim();
  const error = $("login-error");
  error.textContent = "";
  $("login-button").disabled = true;
  const body = JSON.stringify({ userName: user, md5: md5Hex($("login-password").value) });
  const out = await exchange({ name: "/1000", kind: "json", body });
  $("login-button").disabled = false;
  if (!out) {
    error.textContent = "The device's web server did not answer. Is scripts/demo still running?";
    return;
  }
  let answer = null;
  try {
    answer = JSON.parse(answerText(out.bytes));
  } catch {
    /* reported below */
  }
  if (!answer || typeof answer.type !== "number") {
    error.textContent = `The log-in request gave no usable answer (HTTP ${out.res.status}).`;
    return;
  }
  if (answer.type === -1) {
    error.textContent = "Wrong user name or password.";
    return;
  }
  if (answer.type < 0) {
    error.textContent = answer.type === -2 ? "This account is locked: its user type may not log in."
      : `The log-in was refused (type ${answer.type}).`;
    return;
  }
  state.session = { user: answer.userName || user, type: answer.type, sessionId: answer.sessionId || "" };
  sessionStorage.setItem("session", JSON.stringify(state.session));
  $("login-password").value = "";
  showConsole();
}

async function onLogout() {
  await exchange({ name: "/1014", kind: "none" });
  for (const c of ["userName", "userType", "sessionId"]) clearCookie(c);
  sessionStorage.removeItem("session");
  state.session = null;
  showLogin();
}

function showLogin() {
  $("console-view").hidden = true;
  $("session").hidden = true;
  $("login-view").hidden = false;
  $("login-password").focus();
}

function showConsole() {
  const s = state.session;
  // The cookies the recorder's interface keeps: webcgi takes the user of
  // its operation-log records from "userName".
  setCookie("userName", s.user);
  setCookie("userType", String(s.type));
  setCookie("sessionId", s.sessionId);
  $("session-user").textContent = s.user;
  $("session").hidden = false;
  $("login-view").hidden = true;
  $("console-view").hidden = false;
  renderList();
  const wanted = decodeURIComponent(location.hash.slice(1));
  if (state.byName.has(wanted)) select(wanted);
  $("search").focus();
}

// ---------------------------------------------------------------------- start

function sendOnCtrlEnter(ev) {
  if (ev.key === "Enter" && (ev.ctrlKey || ev.metaKey)) {
    ev.preventDefault();
    onSend();
  }
}

async function start() {
  $("device").textContent = `simulated device at ${location.host}`;
  $("login-form").addEventListener("submit", onLogin);
  $("logout").addEventListener("click", onLogout);
  $("search").addEventListener("input", renderList);
  $("send").addEventListener("click", onSend);
  $("format").addEventListener("click", formatEditor);
  $("reset").addEventListener("click", () => state.current && select(state.current.name));
  $("show-curl").addEventListener("click", onCurl);
  $("editor").addEventListener("input", checkEditor);
  $("editor").addEventListener("keydown", sendOnCtrlEnter);
  $("query").addEventListener("keydown", sendOnCtrlEnter);
  $("send-kind").addEventListener("change", () => {
    changeKind(state.kind, $("send-kind").value);
    state.kind = $("send-kind").value;
  });
  // A link to "#/2004" opens that request.
  window.addEventListener("hashchange", () => {
    const wanted = decodeURIComponent(location.hash.slice(1));
    if (state.session && state.byName.has(wanted) && state.current?.name !== wanted) select(wanted);
  });
  $("search").addEventListener("keydown", (ev) => {
    if (ev.key !== "Enter") return;
    const first = document.querySelector("button.req");
    if (first) select(first.dataset.name);
  });

  try {
    await Promise.all([loadCatalogue(), loadWire()]);
  } catch (e) {
    fatal(`The console cannot start: ${e.message}.`);
    $("login-view").hidden = true;
    return;
  }
  const saved = sessionStorage.getItem("session");
  if (saved) {
    try {
      state.session = JSON.parse(saved);
    } catch {
      state.session = null;
    }
  }
  if (state.session) showConsole();
  else showLogin();
  document.body.dataset.ready = "1";
}

start();
