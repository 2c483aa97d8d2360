// The console of the simulated recorder: log in, pick any request of the
// catalogue, edit its parameter text, send it to webcgi as the recorder's
// interface would, and see the whole answer and the daemon messages it
// caused. Everything comes from the demo's own web server: the catalogue
// (generated from the module tables), webcgi, and the simulator's log.

import { md5Hex } from "./md5.js";

const CGI = "/cgi-bin/webcgi";
const CATALOGUE = "/requests.json";
const DAEMON_LOG = "/coresim.log";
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
  const offset = await daemonLogSize();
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
  watchDaemonLog(id, offset);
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

function messageRow(n, line) {
  let m;
  try {
    m = JSON.parse(line);
  } catch {
    return el("tr", {}, el("td", {}, String(n)), el("td", { colSpan: 4 }, line));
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
  const code = el("td", { class: "code" }, String(m.code));
  if (KNOWN_CODES[m.code]) code.append(el("span", { class: "known" }, KNOWN_CODES[m.code]));
  return el("tr", { data: { code: String(m.code), length: String(m.length) } },
    el("td", {}, String(n)), el("td", {}, clock), code, el("td", { class: "length" }, String(m.length)), payload);
}

async function watchDaemonLog(id, offset) {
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
  for (;;) {
    let got;
    try {
      got = await readDaemonLog(at);
    } catch {
      got = { lines: [], next: at };
    }
    if (id !== state.exchange) return; // a newer request owns the table now
    at = got.next;
    for (const line of got.lines) body.append(messageRow(++count, line));
    if (performance.now() >= until) break;
    await sleep(POLL_MS);
  }
  if (!count) {
    body.append(el("tr", { class: "empty" }, el("td", { colSpan: 5 }, "The request sent no message to the daemon.")));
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
    await loadCatalogue();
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
