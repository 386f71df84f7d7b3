/*
 * Holds the browser-side script of the work center as one C++ string for the gateway to serve. The
 * script adds its styles, fills the #center element with a program bar, a job table and a report
 * panel, and talks only to the gateway's /api routes. velCenter.started(info) stores the CSRF
 * token that /api/open needs, builds the elements, loads the programs and starts polling jobs
 * every 3 seconds. ended() stops the poll and empties the box. Until started() has built the
 * elements, the loaders find no table or list and return without doing anything.
 */
#include "suite/host/web_center_page.h"

namespace velhost {

// The function-local static is built once, on the first call, and C++ makes that first
// construction thread-safe. Every later call returns a reference to the same string, which lives
// until the program exits, so the handler of each request reads it without rebuilding it.
const std::string& WebCenterScript() {
    // The delimited raw string lets the script's quotes, backslashes and backticks stand
    // unescaped, so the text must never contain )VELCENTER". In csvRows, a doubled quote inside a
    // quoted field becomes one quote, a carriage return is dropped, and a last row without a line
    // break is still kept. For example, a,"b ""c"""<LF>1,2 gives [["a","b \"c\""],["1","2"]], and
    // empty text gives no rows. showReport makes the first CSV row header cells. It gives its
    // error paragraph the id reporttable so the next call removes it like a table.
    static const std::string script = R"VELCENTER("use strict";
(() => {
const css = `
#center{margin:8px 12px;display:none}
#center.on{display:block}
#programs{display:flex;gap:6px;align-items:center;margin-bottom:8px}
#programs button{font:inherit;padding:4px 10px}
#jobs{background:#fff;border:1px solid #999;max-height:180px;overflow:auto}
#jobs h3{margin:0;padding:3px 6px;font-size:13px;background:#eee;border-bottom:1px solid #ccc}
#jobs table{border-collapse:collapse;width:100%}
#jobs td,#jobs th{border-bottom:1px solid #eee;padding:2px 6px;text-align:left;white-space:nowrap}
#jobs td.error{white-space:normal;color:#a00}
#jobs tr.failed td.status{color:#a00;font-weight:bold}
#report{margin-top:8px;background:#fff;border:1px solid #999}
#report .head{display:flex;gap:8px;align-items:center;padding:3px 6px;background:#eee}
#report .head .grow{flex:1}
#report iframe{width:100%;height:420px;border:0;display:block}
#report iframe[hidden]{display:none}
#reporttable{border-collapse:collapse;margin:6px}
#reporttable td,#reporttable th{border:1px solid #888;padding:2px 6px}
#centererr{color:#a00}
`;
const style = document.createElement("style");
style.textContent = css;
document.head.append(style);

let csrf = "", timer = 0, seen = "";
const box = () => document.getElementById("center");
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}
function build() {
  const c = box();
  c.replaceChildren();
  const programs = el("div"); programs.id = "programs";
  programs.append(el("span", "", "Programs:"));
  const err = el("span"); err.id = "centererr";
  const jobs = el("div"); jobs.id = "jobs";
  jobs.append(el("h3", "", "My jobs"));
  const table = el("table"); table.id = "jobtable";
  const head = el("tr");
  ["Job", "Program", "Status", "Submitted", "Started", "Finished", "Rows", "Error", ""].forEach(t => head.append(el("th", "", t)));
  table.append(head);
  jobs.append(table);
  const report = el("div"); report.id = "report"; report.hidden = true;
  const rhead = el("div", "head");
  const caption = el("span"); caption.id = "reportcaption";
  const close = el("button", "", "Close"); close.id = "reportclose";
  close.addEventListener("click", () => { report.hidden = true; document.getElementById("reportframe").src = "about:blank"; });
  rhead.append(caption, el("span", "grow"), close);
  const frame = el("iframe"); frame.id = "reportframe";
  // Server text: the frame may run nothing, and its page's policy says the same.
  frame.setAttribute("sandbox", "");
  frame.setAttribute("referrerpolicy", "no-referrer");
  report.append(rhead, frame);
  programs.append(err);
  c.append(programs, jobs, report);
}
async function loadPrograms() {
  const r = await fetch("/api/programs", {credentials: "same-origin"});
  const list = document.getElementById("programs");
  if (!list) return;
  if (!r.ok) { document.getElementById("centererr").textContent = (await r.json()).error || "No programs"; return; }
  const body = await r.json();
  for (const p of body.programs) {
    const b = el("button", "", p.id + " " + p.name);
    b.dataset.program = p.id;
    if (p.english) b.title = p.english;
    b.addEventListener("click", () => open(p.id));
    list.insertBefore(b, document.getElementById("centererr"));
  }
}
async function open(program) {
  document.getElementById("centererr").textContent = "";
  if (typeof window.formOpening === "function") window.formOpening();
  const r = await fetch("/api/open", {method: "POST", credentials: "same-origin",
    headers: {"Content-Type": "application/x-www-form-urlencoded", "X-CSRF-Token": csrf},
    body: new URLSearchParams({program})});
  const body = await r.json().catch(() => null);
  if (!r.ok) { document.getElementById("centererr").textContent = (body && body.error) || "The program could not be opened"; return; }
  if (typeof window.render === "function") window.render(body);
}
function jobRow(j) {
  const tr = el("tr", j.status);
  tr.dataset.job = j.ref;
  tr.dataset.status = j.status;
  tr.append(el("td", "ref", j.ref), el("td", "", j.program), el("td", "status", j.status), el("td", "", j.submitted),
            el("td", "", j.started), el("td", "", j.finished),
            el("td", "rows", typeof j.rows === "number" ? (j.rows === 1 ? "1 row" : j.rows + " rows") : ""),
            el("td", "error", j.error));
  const actions = el("td");
  if (j.status === "done") {
    const show = el("button", "", "Report");
    show.dataset.report = j.ref;
    show.addEventListener("click", () => showReport(j.ref, (j.outputs || "").split(",").includes("html")));
    const csv = el("a", "", "CSV");
    csv.href = "/api/report?format=csv&ref=" + encodeURIComponent(j.ref);
    csv.setAttribute("download", j.ref + ".csv");
    csv.dataset.csv = j.ref;
    actions.append(show, document.createTextNode(" "), csv);
  }
  tr.append(actions);
  return tr;
}
async function loadJobs() {
  const table = document.getElementById("jobtable");
  if (!table) return;
  const r = await fetch("/api/jobs", {credentials: "same-origin"}).catch(() => null);
  if (!r || !r.ok) return;
  const body = await r.json();
  const text = JSON.stringify(body.jobs);
  if (text === seen) return;  // unchanged: keep the rows (and what the person points at)
  seen = text;
  while (table.rows.length > 1) table.deleteRow(1);
  // Newest first.
  body.jobs.slice().reverse().forEach(j => table.append(jobRow(j)));
}
// RFC 4180 fields: quoted fields may hold commas, doubled quotes and line breaks.
function csvRows(text) {
  const rows = [];
  let row = [], field = "", quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') { field += '"'; ++i; }
      else if (ch === '"') quoted = false;
      else field += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ",") { row.push(field); field = ""; }
    else if (ch === "\n") { row.push(field); rows.push(row); row = []; field = ""; }
    else if (ch !== "\r") field += ch;
  }
  if (field || row.length) { row.push(field); rows.push(row); }
  return rows;
}
async function showReport(ref, html) {
  const report = document.getElementById("report"), frame = document.getElementById("reportframe");
  report.hidden = false;
  document.getElementById("reportcaption").textContent = "Report of job " + ref;
  const old = document.getElementById("reporttable");
  if (old) old.remove();
  frame.hidden = !html;
  if (html) { frame.src = "/api/report?format=html&ref=" + encodeURIComponent(ref); return; }
  // A job without an HTML output: its CSV as a table.
  frame.src = "about:blank";
  const r = await fetch("/api/report?format=csv&ref=" + encodeURIComponent(ref), {credentials: "same-origin"});
  const table = el("table", "data"); table.id = "reporttable";
  if (!r.ok) {
    const why = el("p", "", ((await r.json().catch(() => null)) || {}).error || "No report");
    why.id = "reporttable";
    report.append(why);
    return;
  }
  csvRows(await r.text()).forEach((cells, i) => {
    const tr = el("tr");
    cells.forEach(c => tr.append(el(i ? "td" : "th", "", c)));
    table.append(tr);
  });
  report.append(table);
}
window.velCenter = {
  started(info) {
    csrf = info.csrf; seen = "";
    build();
    box().classList.add("on");
    loadPrograms();
    loadJobs();
    clearInterval(timer);
    timer = setInterval(loadJobs, 3000);
  },
  ended() {
    clearInterval(timer);
    timer = 0; csrf = "";
    const c = box();
    if (c) { c.classList.remove("on"); c.replaceChildren(); }
  },
  refreshJobs: loadJobs,
};
// The page may have found its session before this script arrived.
const signout = document.getElementById("signout");
if (signout && !signout.hidden)
  fetch("/api/session", {credentials: "same-origin"}).then(r => r.ok ? r.json() : null).then(info => info && window.velCenter.started(info));
})();
)VELCENTER";
    // loadJobs redraws only when the JSON text of the jobs differs from `seen`. started() empties
    // `seen`, so the first poll after a sign-in always draws the rows. The rows arrive oldest
    // first and are reversed to show the newest on top. After ended(), a poll finds no #jobtable
    // and returns before fetching.
    return script;
}

}  // namespace velhost
