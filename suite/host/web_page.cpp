#include "suite/host/web_page.h"

namespace velhost {

const std::string& WebPage() {
    static const std::string page = R"VELPAGE(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Work center</title>
<style>
body{margin:0;font:13px sans-serif;background:#ddd}
#bar{background:#335;color:#fff;padding:4px 8px;display:flex;gap:12px;align-items:center}
#bar .grow{flex:1}
#signin{margin:60px auto;width:260px;background:#fff;padding:16px;border:1px solid #999}
#signin label{display:block;margin-top:8px}
#signin input{width:100%;box-sizing:border-box}
#err{color:#a00;min-height:1em}
#stage{position:relative;margin:12px}
.form{position:relative;background:#d4d0c8;border:1px solid #666;overflow:hidden}
.title{background:#0a246a;color:#fff;padding:2px 4px;font-weight:bold}
.c{position:absolute;box-sizing:border-box;margin:0;overflow:hidden;font:inherit}
.c.focus{outline:2px solid #36f}
.lbl{white-space:pre;background:transparent}
.grp{border:1px solid #888;padding:0}
.grp>.legend{position:absolute;left:8px;top:-1px;background:#d4d0c8;padding:0 2px}
.pnl{border:1px solid #999}
.tabs{position:absolute;left:0;top:0;right:0;height:22px;display:flex}
.tabs button{font:inherit;border:1px solid #888;border-bottom:none;background:#ccc}
.tabs button.on{background:#d4d0c8;font-weight:bold}
.sheet{position:absolute;left:0;top:22px;right:0;bottom:0;border:1px solid #888}
table.c{border-collapse:collapse;background:#fff;display:block;overflow:auto}
table.c td,table.c th{border:1px solid #ccc;padding:1px 4px;white-space:pre}
table.c tr.sel{background:#36f;color:#fff}
#modal{position:fixed;inset:0;background:rgba(0,0,0,.3);display:none;align-items:center;justify-content:center}
#modal .box{background:#fff;min-width:280px;max-width:600px;border:1px solid #333}
#modal .text{padding:12px;white-space:pre-wrap}
#modal .btns{padding:8px;text-align:right;display:flex;gap:6px;justify-content:flex-end}
#log{margin:12px;font:12px monospace;white-space:pre-wrap;color:#444}
</style></head><body>
<div id="bar"><span id="who"></span><span class="grow"></span><button id="signout" hidden>Sign out</button></div>
<form id="signin" hidden>
<div id="err"></div>
<label>User <input id="user" name="user" autocomplete="username"></label>
<label>Password <input id="password" name="password" type="password" autocomplete="current-password"></label>
<p><button type="submit">Sign in</button></p>
</form>
<div id="center"></div>
<div id="stage"></div>
<div id="modal"><div class="box"><div class="title" id="mcap"></div><div class="text" id="mtext"></div><div class="btns" id="mbtns"></div></div></div>
<div id="log"></div>
<script>
"use strict";
let csrf = "", events = null;
const $ = id => document.getElementById(id);
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}
async function post(url, params, extra) {
  const headers = Object.assign({"Content-Type": "application/x-www-form-urlencoded"}, extra || {});
  if (csrf) headers["X-CSRF-Token"] = csrf;
  return fetch(url, {method: "POST", headers, body: new URLSearchParams(params), credentials: "same-origin"});
}
// Inputs go one after the other, in the order the person made them.
let queue = Promise.resolve();
function input(params) {
  queue = queue.then(() => send(params)).catch(() => {});
  return queue;
}
async function send(params) {
  const r = await post("/api/input", params);
  if (r.status === 410 || r.status === 401) return ended(r.status === 410 ? "The program of this session has ended." : "");
  if (r.ok) render(await r.json());
}
function ended(why) {
  if (events) events.close();
  events = null; csrf = "";
  $("stage").replaceChildren(); $("modal").style.display = "none";
  $("signout").hidden = true; $("who").textContent = "";
  $("signin").hidden = false; $("err").textContent = why || "";
  if (window.velCenter) velCenter.ended();
}
function started(info) {
  csrf = info.csrf;
  $("signin").hidden = true; $("signout").hidden = false;
  $("who").textContent = info.user;
  if (window.velCenter) velCenter.started(info);
  events = new EventSource("/api/events");
  events.onmessage = e => render(JSON.parse(e.data));
  events.addEventListener("end", () => ended("The program of this session has ended."));
  fetch("/api/state").then(r => r.ok ? r.json() : null).then(s => s && render(s));
}
function colour(c) {
  if (typeof c !== "number" || c < 0 || c > 0xffffff) return "";
  return "rgb(" + (c & 255) + "," + ((c >> 8) & 255) + "," + ((c >> 16) & 255) + ")";
}
function place(e, n) {
  e.classList.add("c");
  e.style.left = n.left + "px"; e.style.top = n.top + "px";
  e.style.width = n.width + "px"; e.style.height = n.height + "px";
  if (n.font) {
    e.style.fontFamily = JSON.stringify(n.font.name) + ",sans-serif";
    e.style.fontSize = n.font.size + "pt";
    if (n.font.style & 1) e.style.fontWeight = "bold";
    if (n.font.style & 2) e.style.fontStyle = "italic";
    if (n.font.style & 4) e.style.textDecoration = "underline";
    const fc = colour(n.font.color); if (fc) e.style.color = fc;
  }
  if (!n.visible) e.style.display = "none";
  if (n.hint) e.title = n.hint;
  if (n.focus) e.classList.add("focus");
  e.dataset.name = n.name;
  return e;
}
const KEYS = {Enter: "Enter", Tab: "Tab", Escape: "Esc", ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left",
  ArrowRight: "Right", Home: "Home", End: "End", Backspace: "Backspace", Delete: "Delete", PageUp: "PageUp",
  PageDown: "PageDown", F1: "F1", F2: "F2", F3: "F3", F4: "F4", F5: "F5", F6: "F6", F7: "F7", F8: "F8", F9: "F9"};
function edit(n) {
  const e = el("input");
  e.value = n.caption; e.disabled = !n.enabled;
  e.addEventListener("change", () => input({op: "set", name: n.name, text: e.value}));
  // Keystrokes go to the control one by one, as a person's do; the text shown is the
  // control's own, from the next state.
  e.addEventListener("keydown", ev => {
    if (ev.key.length === 1 && !ev.ctrlKey && !ev.altKey && !ev.metaKey) {
      ev.preventDefault();
      input({op: "type", name: n.name, text: ev.key});
      return;
    }
    const k = KEYS[ev.key];
    if (!k) return;
    ev.preventDefault();
    const mods = (ev.ctrlKey ? "Ctrl+" : "") + (ev.shiftKey ? "Shift+" : "") + (ev.altKey ? "Alt+" : "");
    if (e.value !== n.caption) input({op: "set", name: n.name, text: e.value});
    input({op: "key", name: n.name, text: mods + k});
  });
  return e;
}
// Control classes by what they are; a class not listed shows as a box with its caption.
function control(n) {
  const cls = n.class;
  let e;
  if (/SpinEdit$|(Mask)?Edit$|Memo$/.test(cls)) {
    e = edit(n);
  } else if (/Label$/.test(cls)) {
    e = el("div", "lbl", n.caption);
  } else if (/(Button|BitBtn)$/.test(cls) && !/Radio/.test(cls)) {
    e = el("button", "", n.caption.replace(/&(.)/g, "$1"));
    e.disabled = !n.enabled;
    e.addEventListener("click", () => input({op: "click", name: n.name}));
  } else if (/CheckBox$|RadioButton$/.test(cls)) {
    e = el("label");
    const box = el("input");
    box.type = /Radio/.test(cls) ? "radio" : "checkbox";
    box.checked = !!n.checked; box.disabled = !n.enabled;
    box.addEventListener("click", ev => { ev.preventDefault(); input({op: "click", name: n.name}); });
    e.append(box, document.createTextNode(n.caption.replace(/&(.)/g, "$1")));
  } else if (/ComboBox$|ListBox$/.test(cls) && n.items) {
    e = el("select");
    if (/ListBox$/.test(cls)) e.size = 4;
    n.items.forEach((t, i) => { const o = el("option", "", t); o.value = i; e.append(o); });
    e.value = n.itemIndex; e.disabled = !n.enabled;
    e.addEventListener("change", () => input({op: "select", name: n.name, index: e.value}));
  } else if (/ListView$/.test(cls)) {
    e = el("table");
    const head = el("tr");
    (n.columns || []).forEach(c => { const th = el("th", "", c.caption); th.style.width = c.width + "px"; head.append(th); });
    e.append(head);
    (n.items || []).forEach((it, i) => {
      const tr = el("tr", it.selected ? "sel" : "");
      [it.caption].concat(it.subItems).forEach(t => tr.append(el("td", "", t)));
      tr.addEventListener("click", () => input({op: "select", name: n.name, index: i}));
      e.append(tr);
    });
  } else if (/PageControl$/.test(cls)) {
    e = el("div");
    const tabs = el("div", "tabs");
    n.children.forEach((sheet, i) => {
      if (sheet.tabVisible === false) return;
      const b = el("button", i === n.activePage ? "on" : "", sheet.caption.replace(/&(.)/g, "$1"));
      b.addEventListener("click", () => input({op: "page", name: n.name, index: i}));
      tabs.append(b);
    });
    e.append(tabs);
    const active = n.children[n.activePage];
    if (active) {
      const s = el("div", "sheet");
      s.style.position = "absolute";
      active.children.forEach(ch => s.append(control(ch)));
      e.append(s);
    }
    return place(e, n);
  } else if (/GroupBox$|RadioGroup$/.test(cls)) {
    e = el("div", "grp");
    e.append(el("span", "legend", n.caption));
  } else if (/Panel$|TabSheet$|ScrollBox$/.test(cls)) {
    e = el("div", "pnl");
  } else {
    e = el("div", "pnl", n.caption);
  }
  const bg = colour(n.color);
  if (bg && e.tagName !== "BUTTON") e.style.backgroundColor = bg;
  n.children.forEach(ch => e.append(control(ch)));
  return place(e, n);
}
function render(state) {
  if (!state || state.type !== "state") return;
  const stage = $("stage");
  const focusName = document.activeElement && document.activeElement.dataset ? document.activeElement.dataset.name : "";
  stage.replaceChildren();
  if (state.form) {
    const f = state.form;
    const title = el("div", "title", f.caption);
    title.style.width = f.width + "px";
    const body = el("div", "form");
    body.style.width = f.width + "px"; body.style.height = f.height + "px";
    f.children.forEach(ch => body.append(control(ch)));
    stage.append(title, body);
    const focused = stage.querySelector(".focus");
    if (focused && !state.dialog) {
      const target = focused.matches("input,select,button") ? focused : (focused.querySelector("input,select,button") || focused);
      target.focus();
      if (target.tagName === "INPUT" && target.type === "text") target.setSelectionRange(target.value.length, target.value.length);
    }
  }
  const m = $("modal");
  if (state.dialog) {
    const d = state.dialog;
    $("mcap").textContent = d.caption || d.kind;
    $("mtext").textContent = d.text;
    const btns = $("mbtns");
    btns.replaceChildren();
    d.buttons.forEach(b => {
      const e = el("button", "", b.charAt(0).toUpperCase() + b.slice(1));
      e.dataset.answer = b;
      e.addEventListener("click", () => input({op: "answer", name: b}));
      btns.append(e);
    });
    m.style.display = "flex";
  } else {
    m.style.display = "none";
  }
  if (state.log && state.log.length) $("log").textContent = state.log.join("\n");
}
$("signin").addEventListener("submit", async ev => {
  ev.preventDefault();
  $("err").textContent = "";
  const r = await post("/api/signin", {user: $("user").value, password: $("password").value}, {"X-Requested-With": "velweb"});
  const body = await r.json();
  if (!r.ok) { $("err").textContent = body.error || "Sign-in failed"; return; }
  $("password").value = "";
  started(body);
});
$("signout").addEventListener("click", async () => { await post("/api/signout", {}); ended(""); });
fetch("/api/session").then(r => r.ok ? r.json() : null).then(info => info ? started(info) : ended(""));
</script>
<script src="/center.js"></script></body></html>
)VELPAGE";
    return page;
}

}  // namespace velhost
