/*
 * Provides the script for the layers above the form: menus, the message dialog, the lookup table
 * and the calendar. It is spliced into the page script after the renderer. render() drives these
 * layers through showDialog, showWindow, showPopup and showOpened. Each choice the person makes
 * goes back through input() as one op: click, answer, pick or date. A layer is up while its
 * style.display is "flex" ("block" for the menu), and ended() hides them all and clears
 * shownWindow. The menus come from the `menus` that renderForm refreshes on each state. showPopup
 * places a menu under lastClicked, which the renderer's clicks() sets.
 */
#include "suite/host/web_page.h"

namespace velhost {

// The presenter's layers over the form: the message dialog, the menus the module opens, the
// host's lookup window as a table (filter, one row or several) and its calendar. Each answers
// through one input; the session refuses anything else while its layer is up.
const char* WebPagePresenter() {
    // The dialog's buttons are rebuilt only when the dialog's JSON changes, and a lookup or
    // calendar only when the window's JSON changes. A repeated state therefore keeps the focused
    // button, the filter text and the month shown. With three dialog buttons and the first (0)
    // focused, Shift+Tab goes to (0 + 2) % 3 = 2 and Tab from there goes to (2 + 1) % 3 = 0. In
    // the lookup, ticked rows 0 and 2 answer "[0,2]". With nothing picked and exactly one row left
    // by the filter, that row answers, otherwise "none". A month starting on a Wednesday (getDay
    // 3) opens with three empty cells, and each row ends after a Saturday.
    return R"VELJS(
let menus = {};
function closeMenu() { $("menu").style.display = "none"; }
function openMenu(name, x, y) {
  const items = menus[name];
  const m = $("menu");
  if (!items) return closeMenu();
  m.replaceChildren();
  const add = (list, depth) => list.forEach(it => {
    if (!it.visible) return;
    if (it.caption === "-") { m.append(el("hr")); return; }
    const d = el("div", (it.enabled ? "" : "off") + (it.checked ? " checked" : "") + (depth ? " sub" : ""), plain(it.caption));
    d.dataset.item = it.name;
    if (it.enabled && !it.items.length) d.addEventListener("click", () => { closeMenu(); input({op: "click", name: it.name}); });
    m.append(d);
    add(it.items, depth + 1);
  });
  add(items, 0);
  m.style.left = x + "px"; m.style.top = y + "px";
  m.style.display = "block";
}
document.addEventListener("click", ev => { if (!$("menu").contains(ev.target)) closeMenu(); }, true);
// An open menu takes the keyboard's Escape before any control does.
document.addEventListener("keydown", ev => {
  if (ev.key === "Escape" && $("menu").style.display === "block") { ev.preventDefault(); ev.stopPropagation(); closeMenu(); }
}, true);
// A menu the module opened shows under the control that was clicked last.
function showPopup(name) {
  const r = lastClicked && lastClicked.isConnected ? lastClicked.getBoundingClientRect() : {left: 40, bottom: 40};
  setTimeout(() => openMenu(name, r.left + window.scrollX, r.bottom + window.scrollY), 0);
}
const KIND_MARK = {error: "\u00d7", warning: "!", confirmation: "?", information: "i"};
function showDialog(d) {
  const m = $("modal");
  if (!d) { m.style.display = "none"; return; }
  m.className = "layer " + (d.kind || "");
  $("mkind").textContent = KIND_MARK[d.kind] || "";
  $("mcap").textContent = d.caption || d.kind;
  $("mtext").textContent = d.text;
  const btns = $("mbtns");
  const sig = JSON.stringify(d);
  if (m.dataset.sig !== sig) {
    m.dataset.sig = sig;
    btns.replaceChildren();
    d.buttons.forEach((b, i) => {
      const e = el("button", "", plain((d.captions || [])[i] || b.charAt(0).toUpperCase() + b.slice(1)));
      e.dataset.answer = b;
      e.addEventListener("click", () => input({op: "answer", name: b}));
      btns.append(e);
    });
  }
  m.style.display = "flex";
  if (!m.contains(document.activeElement) && btns.firstChild) btns.firstChild.focus();
}
// The dialog keeps the keyboard while it is up: Tab goes round its buttons, and a click beside
// them leaves the focus where it was.
$("modal").addEventListener("keydown", ev => {
  const buttons = Array.from($("mbtns").children);
  if (ev.key !== "Tab" || !buttons.length) return;
  ev.preventDefault();
  const at = buttons.indexOf(document.activeElement), n = buttons.length;
  buttons[at < 0 ? 0 : (at + (ev.shiftKey ? n - 1 : 1)) % n].focus();
});
$("modal").addEventListener("mousedown", ev => { if (!ev.target.closest("button")) ev.preventDefault(); });
// A file the module opened (a report) opens in a new tab; the link stays for a blocked pop-up.
function showOpened(o) {
  const a = el("a", "", o.name);
  a.href = o.url; a.target = "_blank"; a.rel = "noopener";
  $("opened").replaceChildren(document.createTextNode("Opened: "), a);
  const w = window.open(o.url, "_blank");
  if (w) w.opener = null;
}
let shownWindow = "";
function showWindow(w) {
  const sig = w ? JSON.stringify(w) : "";
  if (sig === shownWindow) return;
  shownWindow = sig;
  $("lookup").style.display = "none";
  $("calendar").style.display = "none";
  if (w && w.type === "lookup") showLookup(w);
  if (w && w.type === "date") showCalendar(w);
}
// The lookup window: the candidates in the request's columns, filtered as the person types;
// several rows are ticked when the request allows several, else one row is chosen.
function showLookup(w) {
  $("lcap").textContent = w.kind + (w.typed ? "  " + w.typed : "");
  const table = $("ltable"), head = el("tr");
  if (w.multiple) head.append(el("th"));
  w.columns.forEach(c => head.append(el("th", "", c)));
  table.replaceChildren(head);
  w.rows.forEach((row, i) => {
    const tr = el("tr");
    tr.dataset.row = i;
    const cells = Array.isArray(row) ? row : [row];
    tr.dataset.text = cells.join("\u0001").toLowerCase();
    if (w.multiple) {
      const td = el("td"), box = el("input");
      box.type = "checkbox"; box.className = "lpick";
      td.append(box); tr.append(td);
      tr.addEventListener("click", ev => { if (ev.target !== box) box.checked = !box.checked; });
    } else {
      tr.addEventListener("click", () => { table.querySelectorAll("tr.sel").forEach(r => r.classList.remove("sel")); tr.classList.add("sel"); });
      tr.addEventListener("dblclick", () => input({op: "pick", text: "[" + i + "]"}));
    }
    cells.forEach(c => tr.append(el("td", "", c === null ? "" : String(c))));
    table.append(tr);
  });
  $("lfilter").value = "";
  $("lookup").style.display = "flex";
  $("lfilter").focus();
}
$("lfilter").addEventListener("input", () => {
  const f = $("lfilter").value.toLowerCase();
  $("ltable").querySelectorAll("tr[data-row]").forEach(tr => { tr.hidden = !!f && !tr.dataset.text.includes(f); });
});
$("lfilter").addEventListener("keydown", ev => {
  if (ev.key === "Enter") { ev.preventDefault(); $("lok").click(); }
  if (ev.key === "Escape") { ev.preventDefault(); $("lcancel").click(); }
});
$("lok").addEventListener("click", () => {
  const rows = Array.from($("ltable").querySelectorAll("tr[data-row]"));
  let picked = rows.filter(tr => { const b = tr.querySelector(".lpick"); return b ? b.checked : tr.classList.contains("sel"); });
  // One visible row left by the filter is the one meant.
  if (!picked.length) { const shown = rows.filter(tr => !tr.hidden); if (shown.length === 1) picked = shown; }
  input({op: "pick", text: picked.length ? "[" + picked.map(tr => tr.dataset.row).join(",") + "]" : "none"});
});
$("lcancel").addEventListener("click", () => input({op: "pick", text: "none"}));
// The calendar: a month at a time from the start date (today without one); a day answers.
let calendarMonth = null, calendarStart = "";
function ymd(d) { return d.getFullYear() + String(d.getMonth() + 1).padStart(2, "0") + String(d.getDate()).padStart(2, "0"); }
function showCalendar(w) {
  calendarStart = w.start || "";
  const s = /^(\d{4})(\d{2})(\d{2})$/.exec(calendarStart);
  calendarMonth = s ? new Date(+s[1], +s[2] - 1, 1) : new Date(new Date().getFullYear(), new Date().getMonth(), 1);
  drawMonth();
  $("calendar").style.display = "flex";
}
function drawMonth() {
  const first = calendarMonth, y = first.getFullYear(), mo = first.getMonth();
  $("cmonth").textContent = y + "-" + String(mo + 1).padStart(2, "0");
  const t = $("cdays"), head = el("tr");
  ["\u65e5", "\u4e00", "\u4e8c", "\u4e09", "\u56db", "\u4e94", "\u516d"].forEach(d => head.append(el("th", "", d)));
  t.replaceChildren(head);
  let tr = el("tr");
  for (let i = 0; i < first.getDay(); i++) tr.append(el("td"));
  const days = new Date(y, mo + 1, 0).getDate();
  for (let d = 1; d <= days; d++) {
    const day = new Date(y, mo, d), td = el("td"), b = el("button", ymd(day) === calendarStart ? "start" : "", String(d));
    b.type = "button";
    b.dataset.day = ymd(day);
    b.addEventListener("click", () => input({op: "date", text: b.dataset.day}));
    td.append(b); tr.append(td);
    if (day.getDay() === 6) { t.append(tr); tr = el("tr"); }
  }
  if (tr.children.length) t.append(tr);
}
$("cprev").addEventListener("click", () => { calendarMonth = new Date(calendarMonth.getFullYear(), calendarMonth.getMonth() - 1, 1); drawMonth(); });
$("cnext").addEventListener("click", () => { calendarMonth = new Date(calendarMonth.getFullYear(), calendarMonth.getMonth() + 1, 1); drawMonth(); });
$("ccancel").addEventListener("click", () => input({op: "date", text: "none"}));
)VELJS";
}

}  // namespace velhost
