/*
 * Builds the page the gateway serves by joining six pieces in order: a fixed head, the style
 * sheet, kBody (the markup and the page's own script), the renderer, the presenter and kEnd. All
 * the script pieces share one inline script scope. kBody's render() calls renderForm, showDialog,
 * showWindow, showPopup, showOpened and followFocus, which the later pieces define, and those
 * pieces call back into kBody's input(), el() and $(). Every input the person makes goes through
 * one promise queue, so the server sees inputs in the order they were made. States from input
 * answers and from the event stream pass through render(), which drops any whose seq is not newer
 * than the last one shown.
 */
#include "suite/host/web_page.h"

namespace velhost {
namespace {

// The body and the page's own script: sign-in, the session's events, and render(state),
// which hands the form to the renderer and the dialogs and windows to the presenter.
const char* const kBody = R"VELPAGE(</style></head><body>
<div id="bar"><span id="who"></span><span class="grow"></span><button id="signout" hidden>Sign out</button></div>
<form id="signin" hidden>
<div id="err"></div>
<label>User <input id="user" name="user" autocomplete="username"></label>
<label>Password <input id="password" name="password" type="password" autocomplete="current-password"></label>
<p><button type="submit">Sign in</button></p>
</form>
<div id="center"></div>
<div id="opened"></div>
<div id="stage"></div>
<div id="menu"></div>
<div id="modal" class="layer"><div class="box"><div class="title" id="mcap"></div><div class="kind" id="mkind"></div><div class="text" id="mtext"></div><div class="btns" id="mbtns"></div></div></div>
<div id="lookup" class="layer"><div class="box"><div class="title" id="lcap"></div><input id="lfilter" placeholder="Filter" autocomplete="off"><div class="scroll"><table id="ltable"></table></div><div class="btns"><button id="lok">OK</button><button id="lcancel">Cancel</button></div></div></div>
<div id="calendar" class="layer"><div class="box"><div class="nav"><button id="cprev">&lt;</button><span id="cmonth"></span><button id="cnext">&gt;</button></div><table id="cdays"></table><div class="btns"><button id="ccancel">Cancel</button></div></div></div>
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
// Inputs go one after the other, in the order the person made them. `inFlight` counts those
// whose answer has not been shown yet: until then the page's picture of the form is behind it.
let queue = Promise.resolve(), inFlight = 0;
function input(params) {
  inFlight++;
  queue = queue.then(() => send(params)).catch(() => {}).finally(() => { inFlight--; });
  return queue;
}
async function send(params) {
  const r = await post("/api/input", params);
  if (r.status === 410 || r.status === 401) return ended(r.status === 410 ? "The program of this session has ended." : "");
  if (r.ok) render(await r.json());
}
function ended(why) {
  if (events) events.close();
  events = null; csrf = ""; lastSeq = 0;
  renderForm(null);
  $("opened").replaceChildren();
  for (const id of ["modal", "lookup", "calendar", "menu"]) $(id).style.display = "none";
  shownWindow = "";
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
// States arrive both as answers to inputs and as events: each is shown once (a menu or a
// file it opens opens once), and an older one never undoes a newer.
let lastSeq = 0;
// A newly opened form's process counts its states from 1 again.
function formOpening() { lastSeq = 0; }
function render(state) {
  if (!state || state.type !== "state") return;
  if (state.seq && state.seq <= lastSeq) return;
  lastSeq = state.seq || lastSeq;
  renderForm(state.form);
  // A dialog or a window of the host is the top layer: the form under it takes no keys or clicks.
  $("stage").inert = !!(state.dialog || state.window);
  showDialog(state.dialog);
  showWindow(state.window);
  if (state.popup) showPopup(state.popup);
  if (state.open) showOpened(state.open);
  if (!state.dialog && !state.window) followFocus();
  if (state.log && state.log.length) $("log").textContent = state.log.join("\n");
}
$("signin").addEventListener("submit", async ev => {
  ev.preventDefault();
  $("err").textContent = "";
  const r = await post("/api/signin", {user: $("user").value, password: $("password").value}, {"X-Requested-With": "velweb"});
  const body = await r.json();
  if (!r.ok) { $("err").textContent = body.error || "Sign-in failed"; return; }
  $("password").value = "";
  lastSeq = 0;
  started(body);
});
$("signout").addEventListener("click", async () => { await post("/api/signout", {}); ended(""); });
)VELPAGE";

// kEnd closes the inline script, so it runs only after every function of the earlier pieces is
// defined. Its session check lets a cookie from an earlier sign-in resume without a new sign-in: a
// good answer goes to started(), which opens the event stream and fetches the current state, and
// anything else goes to ended(""), which shows the sign-in form. started and ended look for
// window.velCenter before calling it, so they work whether or not center.js has defined it yet.
const char* const kEnd = R"VELPAGE(
fetch("/api/session").then(r => r.ok ? r.json() : null).then(info => info ? started(info) : ended(""));
</script>
<script src="/center.js"></script></body></html>
)VELPAGE";

}  // namespace

// The pieces are joined on the first call only, and every later call hands back that same string
// without joining them again.
const std::string& WebPage() {
    // The order follows the document. The head opens <style> and the style sheet fills it. kBody
    // closes the style, opens the body and the one inline <script>. The renderer and presenter
    // continue that script, and kEnd closes it. Wrapping the first literal in std::string makes
    // each + a string append rather than arithmetic on const char* pointers.
    static const std::string page = std::string("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Work center</title>\n<style>") +
                                     WebPageStyle() + kBody + WebPageRenderer() + WebPagePresenter() + kEnd;
    // A function-local static is initialised once, and that initialisation is safe under
    // concurrent first calls since C++11. The returned reference therefore stays valid for the
    // rest of the program.
    return page;
}

}  // namespace velhost
