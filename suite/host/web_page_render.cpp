/*
 * Provides the script that turns each state's form into positioned elements in #stage; it is
 * spliced into the page script right after kBody. renderForm refreshes the menus, class ancestries
 * and pictures from the state, then sync walks the control tree. sync keeps one record {e, kind,
 * n} per path in `elements`, made by create() when the path is new or its kind changed, and
 * brought in line by update(). placeChildren orders the elements and drops any not seen, then
 * unseen records are deleted. A form other than the first one shown is drawn over a still copy of
 * that main form. Elements send their input only through input(), addressed by n.addr.
 */
#include "suite/host/web_page.h"

namespace velhost {

// The form renderer: a control tree from the session becomes elements at the controls' bounds.
// Elements are kept by their path of names and updated in place, so the element holding the
// focus stays while the person types. A control is drawn as the nearest class of its ancestry
// that the renderer knows; one that paints itself is replayed from its recorded drawing.
const char* WebPageRenderer() {
    // colour reads the number as blue-green-red, so 0x0000FF gives rgb(255,0,0). Suppose an edit's
    // text turns from "abcd" to "abXd" without a keystroke. flush finds head 2 and tail 1 and
    // sends a caret at start 2 with length 1, unless inputs are pending or the shown selection
    // already covers that span. It then types "X", or sends Delete when nothing was added. A 32x16
    // strip with images 2 is cut into pictures 16 pixels wide, and picture 1 reads pixel (x, y) at
    // byte (y*32 + x + 16)*3. Once the cache exceeds 512 pictures, renderForm empties it.
    return R"VELJS(
const CLASS_KIND = {TLabel: "label", TMemo: "memo", TSpinEdit: "spin", TCustomEdit: "edit", TBitBtn: "button",
  TButton: "button", TSpeedButton: "speed", TToolButton: "speed", TCheckBox: "check", TRadioButton: "radio",
  TCustomComboBox: "combo", TListBox: "listbox", TListView: "listview", TPageControl: "pages", TTabSheet: "sheet",
  TGroupBox: "group", TToolBar: "panel", TCustomPanel: "panel", TSplitter: "splitter"};
function kindOf(n) {
  // A control that paints itself is its canvas; one that also holds controls keeps its
  // painting under them.
  if (n.paint) return n.children.length ? "painted" : "canvas";
  for (const k of classes[n.class] || [n.class]) if (CLASS_KIND[k]) return CLASS_KIND[k];
  return "box";
}
function colour(c) {
  if (typeof c !== "number" || c < 0 || c > 0xffffff) return "";
  return "rgb(" + (c & 255) + "," + ((c >> 8) & 255) + "," + ((c >> 16) & 255) + ")";
}
function fontCss(f) {
  return (f.style & 2 ? "italic " : "") + (f.style & 1 ? "bold " : "") + f.px + "px " + JSON.stringify(f.name) + ",sans-serif";
}
// "&Save" shows as "Save"; "&&" is one "&".
function plain(caption) { return (caption || "").replace(/&(.)/g, "$1"); }
// Pictures travel once per state as "WxH:" and base64 RGB bytes, and controls name them by number; an
// image is cut out of the strip and keyed by its transparent colour.
let classes = {}, statePictures = [];
const pictures = new Map();
function picture(b, index) {
  const hex = statePictures[b.picture] || "";
  const key = hex + "|" + index + "|" + b.transparent;
  if (pictures.has(key)) return pictures.get(key);
  const m = /^(\d+)x(\d+):([A-Za-z0-9+\/=]*)$/.exec(hex);
  if (!m) return "";
  const bytes = atob(m[3]);
  const w = +m[1], h = +m[2], each = Math.max(1, Math.floor(w / (b.images || 1)));
  const cv = document.createElement("canvas");
  cv.width = each; cv.height = h;
  const cx = cv.getContext("2d"), img = cx.createImageData(each, h);
  for (let y = 0; y < h; y++) for (let x = 0; x < each; x++) {
    const at = (y * w + x + index * each) * 3, o = (y * each + x) * 4;
    const r = bytes.charCodeAt(at), g = bytes.charCodeAt(at + 1), bl = bytes.charCodeAt(at + 2);
    const bgr = (bl << 16) | (g << 8) | r;
    img.data[o] = r; img.data[o + 1] = g; img.data[o + 2] = bl;
    img.data[o + 3] = b.transparent >= 0 && bgr === b.transparent ? 0 : 255;
  }
  cx.putImageData(img, 0, 0);
  const url = cv.toDataURL("image/png");
  pictures.set(key, url);
  return url;
}
function glyphImage(n) {
  if (!n.glyph) return null;
  const g = Object.assign({}, n.glyph, {transparent: n.glyph.key});
  const img = el("img");
  img.alt = "";
  img.src = picture(g, !n.enabled && g.images > 1 ? 1 : 0);
  return img;
}
// Replays a control's recorded drawing.
function paint(cv, n) {
  cv.width = Math.max(1, n.width); cv.height = Math.max(1, n.height);
  const cx = cv.getContext("2d");
  cx.textBaseline = "top";
  for (const op of n.paint) {
    const [l, t, r, b] = op.rect, c = colour(op.color) || "#000";
    if (op.op === "fill" || op.op === "rectangle") { cx.fillStyle = c; cx.fillRect(l, t, r - l, b - t); }
    if (op.op === "frame" || op.op === "rectangle") { cx.strokeStyle = c; cx.lineWidth = 1; cx.strokeRect(l + .5, t + .5, r - l - 1, b - t - 1); }
    if (op.op === "line") { cx.strokeStyle = c; cx.beginPath(); cx.moveTo(l + .5, t + .5); cx.lineTo(r + .5, b + .5); cx.stroke(); }
    if (op.op === "focus") { cx.setLineDash([1, 1]); cx.strokeStyle = "#000"; cx.strokeRect(l + .5, t + .5, r - l - 1, b - t - 1); cx.setLineDash([]); }
    if (op.op === "text") { cx.font = fontCss(op.font); cx.fillStyle = colour(op.font.color) || "#000"; cx.fillText(op.text, l, t + 1); }
    if (op.op === "bitmap" && op.bitmap) {
      const img = new Image();
      img.onload = () => cx.drawImage(img, l, t);
      img.src = picture(op.bitmap, 0);
    }
  }
  cv.setAttribute("aria-label", n.caption);
}
const KEYS = {Enter: "Enter", Tab: "Tab", Escape: "Esc", ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left",
  ArrowRight: "Right", Home: "Home", End: "End", Backspace: "Backspace", Delete: "Delete", PageUp: "PageUp",
  PageDown: "PageDown", " ": "Space", F1: "F1", F2: "F2", F3: "F3", F4: "F4", F5: "F5", F6: "F6", F7: "F7", F8: "F8",
  F9: "F9", F10: "F10", F11: "F11", F12: "F12"};
function keyName(ev) {
  // Ctrl or Alt with a letter or digit is a shortcut or an accelerator (Alt+S).
  const k = KEYS[ev.key] || ((ev.ctrlKey || ev.altKey) && /^[A-Za-z0-9]$/.test(ev.key) ? ev.key.toUpperCase() : "");
  return k ? (ev.ctrlKey ? "Ctrl+" : "") + (ev.shiftKey ? "Shift+" : "") + (ev.altKey ? "Alt+" : "") + k : "";
}
// Keystrokes go to the control one by one, as a person's do; the text shown is the
// control's own, from the next state.
function typing(e, rec, chars) {
  e.addEventListener("keydown", ev => {
    const n = rec.n;
    if (ev.isComposing || ev.keyCode === 229) return;
    if (chars && ev.key.length === 1 && !ev.ctrlKey && !ev.altKey && !ev.metaKey) {
      ev.preventDefault();
      input({op: "type", name: n.addr, text: ev.key});
      return;
    }
    const k = keyName(ev);
    if (!k || (k === "Space" && chars)) return;
    ev.preventDefault();
    input({op: "key", name: n.addr, text: k});
  });
  // Text that reaches the element without a keystroke (an input method's composition, a drop,
  // an autofill) goes to the control as typed when it extends the control's text, else as a
  // new text; the element then shows the control's own text again.
  const flush = () => {
    const now = e.value.replace(/[\x00-\x1f\x7f]+/g, " "), had = rec.n.caption;
    if (now === had) return;
    e.value = had;
    if (!chars || rec.kind === "memo") {
      if (now.startsWith(had)) input({op: "type", name: rec.n.addr, text: now.slice(had.length)});
      else input({op: "set", name: rec.n.addr, text: now});
      return;
    }
    // The part that changed is selected in the form and typed over, as a person would mend it.
    let head = 0, tail = 0;
    while (head < had.length && head < now.length && had[head] === now[head]) head++;
    while (tail < had.length - head && tail < now.length - head && had[had.length - 1 - tail] === now[now.length - 1 - tail]) tail++;
    const added = now.slice(head, now.length - tail), sel = e.velSel;
    // Where the form's own caret already stands nothing is sent for it: keys still on their way
    // move that caret on, and the text goes in behind them. While inputs are on their way the
    // page's picture is behind the form, and the form's caret (moved only by what the person
    // sent) is where the text belongs.
    if (inFlight === 0 && (!sel || sel[0] !== head || sel[1] - sel[0] !== had.length - head - tail))
      input({op: "caret", name: rec.n.addr, start: head, length: had.length - head - tail});
    input(added ? {op: "type", name: rec.n.addr, text: added} : {op: "key", name: rec.n.addr, text: "Delete"});
  };
  if (chars) e.addEventListener("input", ev => { if (!ev.isComposing) flush(); });
  if (chars) e.addEventListener("compositionend", flush);
  if (chars) e.addEventListener("paste", ev => {
    ev.preventDefault();
    // One input is one line: a pasted text's line breaks and other control characters go.
    const text = (ev.clipboardData.getData("text") || "").replace(/[\x00-\x1f\x7f]+/g, " ");
    if (text) input({op: "type", name: rec.n.addr, text});
  });
}
// A click or a drag inside an edit places its caret or selects: the form gets what the page
// made of it, in characters, and the next state shows it back.
function caretClicks(e, rec) {
  const send = () => {
    if (document.activeElement !== e || e.selectionStart === null) return;
    input({op: "caret", name: rec.n.addr, start: e.selectionStart, length: e.selectionEnd - e.selectionStart});
  };
  e.addEventListener("mouseup", send);
  e.addEventListener("dblclick", send);
}
// The edit's own caret and selection, shown while the element has the focus.
function showSelection(field, n) {
  field.velSel = n.selStart === undefined ? null : [n.selStart, n.selStart + n.selLength, n.selBackward ? "backward" : "forward"];
  if (field.velSel && document.activeElement === field) field.setSelectionRange(...field.velSel);
}
function clicks(e, rec) {
  e.addEventListener("click", ev => { ev.preventDefault(); lastClicked = e; input({op: "click", name: rec.n.addr}); });
}
function create(kind, rec) {
  let e;
  switch (kind) {
  case "label": e = el("div", "lbl"); break;
  case "edit": e = el("input"); e.type = "text"; e.spellcheck = false; typing(e, rec, true); caretClicks(e, rec); break;
  case "memo": e = el("textarea"); typing(e, rec, true); break;
  case "spin": {
    e = el("div", "spin");
    const box = el("input"), up = el("button", "up", "\u25b2"), dn = el("button", "dn", "\u25bc");
    box.type = "text"; typing(box, rec, true); caretClicks(box, rec);
    up.tabIndex = dn.tabIndex = -1;
    up.addEventListener("click", () => input({op: "key", name: rec.n.addr, text: "Up"}));
    dn.addEventListener("click", () => input({op: "key", name: rec.n.addr, text: "Down"}));
    e.append(box, up, dn);
    rec.field = box;
    break;
  }
  case "button": case "speed": e = el("button"); e.type = "button"; clicks(e, rec); typing(e, rec, false); break;
  case "check": case "radio": {
    e = el("label");
    const box = el("input");
    box.type = kind === "radio" ? "radio" : "checkbox";
    rec.field = box;
    rec.text = document.createTextNode("");
    e.append(box, rec.text);
    clicks(e, rec);
    typing(box, rec, false);
    break;
  }
  case "combo": case "listbox":
    e = el("select");
    if (kind === "listbox") e.size = 4;
    e.addEventListener("change", () => input({op: "select", name: rec.n.addr, index: e.value}));
    break;
  case "listview": {
    e = el("div", "lv");
    e.tabIndex = 0;
    typing(e, rec, false);
    break;
  }
  case "pages": {
    e = el("div");
    rec.tabs = el("div", "tabs");
    e.append(rec.tabs);
    break;
  }
  case "sheet": e = el("div", "sheet"); break;
  case "group": {
    e = el("div", "grp");
    rec.legend = el("span", "legend");
    e.append(el("div", "frame"), rec.legend);
    break;
  }
  case "panel": e = el("div", "pnl"); break;
  case "splitter": e = el("div", "split"); break;
  case "painted":
    e = el("div");
    rec.cv = el("canvas");
    rec.cv.style.position = "absolute"; rec.cv.style.left = rec.cv.style.top = "0";
    e.append(rec.cv);
    break;
  case "canvas":
    e = el("canvas");
    e.tabIndex = 0;
    clicks(e, rec);
    typing(e, rec, false);
    break;
  default: e = el("div", "pnl");
  }
  e.addEventListener("contextmenu", ev => {
    if (!rec.n.popupMenu) return;
    ev.preventDefault(); ev.stopPropagation();
    openMenu(rec.n.popupMenu, ev.pageX, ev.pageY);
  });
  return e;
}
// Brings an element in line with its control.
function update(rec, n, kind) {
  const e = rec.e;
  // What every control has is written only when it changed: a state is mostly the same as
  // the one before, and untouched elements cost the browser no new layout.
  const look = JSON.stringify([n.left, n.top, n.width, n.height, n.visible, n.font, n.color, n.hint, n.focus, n.enabled, n.path]);
  if (rec.look !== look) {
    rec.look = look;
    e.classList.add("c");
    e.style.left = n.left + "px"; e.style.top = n.top + "px";
    e.style.width = n.width + "px"; e.style.height = n.height + "px";
    e.style.display = n.visible ? "" : "none";
    // No font: the parent's, which the element inherits.
    e.style.font = n.font ? fontCss(n.font) : "";
    e.style.textDecoration = n.font && n.font.style & 4 ? "underline" : "";
    e.style.color = n.font && n.enabled ? colour(n.font.color) : "";
    const bg = colour(n.color);
    e.style.backgroundColor = bg && !/^(label|button|speed|group|check|radio|canvas|painted)$/.test(kind) ? bg : "";
    e.title = n.hint || "";
    e.classList.toggle("focus", !!n.focus);
    e.dataset.name = n.name;
    e.dataset.path = n.path;
    e.dataset.kind = kind;
    const field = rec.field || e;
    if ("disabled" in field) field.disabled = !n.enabled;
    e.classList.toggle("disabled", !n.enabled);
  }
  const field = rec.field || e;
  switch (kind) {
  case "label": e.textContent = plain(n.caption); break;
  case "edit": case "memo": case "spin":
    if (field.value !== n.caption) field.value = n.caption;
    field.readOnly = !!n.readOnly;
    if (kind !== "memo") showSelection(field, n);
    if (rec.field) rec.field.style.width = Math.max(0, n.width - 14) + "px";
    break;
  case "button": case "speed": {
    const sig = JSON.stringify([n.caption, n.glyph && statePictures[n.glyph.picture], n.enabled, n.dropdownMenu]);
    if (rec.sig !== sig) {
      rec.sig = sig;
      e.replaceChildren();
      const img = glyphImage(n);
      if (img) e.append(img);
      if (n.caption) e.append(document.createTextNode(plain(n.caption)));
      if (n.dropdownMenu) {
        const drop = el("span", "drop", "\u25be");
        drop.addEventListener("click", ev => {
          ev.stopPropagation(); ev.preventDefault();
          const r = e.getBoundingClientRect();
          openMenu(n.dropdownMenu, r.left + window.scrollX, r.bottom + window.scrollY);
        });
        e.append(drop);
      }
    }
    e.classList.toggle("down", !!n.down);
    break;
  }
  case "check": case "radio":
    rec.field.checked = !!n.checked;
    rec.text.textContent = plain(n.caption);
    break;
  case "combo": case "listbox": {
    const sig = JSON.stringify(n.items);
    if (rec.sig !== sig) {
      rec.sig = sig;
      e.replaceChildren(...(n.items || []).map((t, i) => { const o = el("option", "", t); o.value = i; return o; }));
    }
    e.value = n.itemIndex;
    break;
  }
  case "listview": {
    // Rows are rebuilt when the texts change; a new selection only moves the highlight, so
    // the row under the mouse stays the same element through a double click.
    const sig = JSON.stringify([n.columns, (n.items || []).map(it => [it.caption, it.subItems])]);
    if (rec.sig !== sig) {
      rec.sig = sig;
      const table = el("table"), head = el("tr");
      (n.columns || []).forEach(c => { const th = el("th", "", c.caption); th.style.width = c.width + "px"; head.append(th); });
      if (n.columns && n.columns.length) table.append(head);
      (n.items || []).forEach((it, i) => {
        const tr = el("tr");
        tr.dataset.item = i;
        [it.caption].concat(it.subItems).forEach(t => tr.append(el("td", "", t)));
        tr.addEventListener("click", () => input({op: "select", name: rec.n.addr, index: i}));
        tr.addEventListener("dblclick", () => input({op: "dblclick", name: rec.n.addr}));
        table.append(tr);
      });
      e.replaceChildren(table);
    }
    e.querySelectorAll("tr[data-item]").forEach(tr => tr.classList.toggle("sel", !!(n.items[tr.dataset.item] || {}).selected));
    break;
  }
  case "pages": {
    const sheets = n.children;
    const strip = sheets.length ? Math.max(...sheets.map(s => s.top)) : 22;  // the tabs stand above the sheets
    rec.tabs.style.height = strip + "px";
    const sig = JSON.stringify([sheets.map(s => [s.caption, s.tabVisible, s.pageIndex]), n.activePage]);
    if (rec.sig !== sig) {
      rec.sig = sig;
      rec.tabs.replaceChildren();
      sheets.filter(s => s.tabVisible !== false).sort((a, b) => a.pageIndex - b.pageIndex).forEach(sheet => {
        const b = el("button", sheet.pageIndex === n.activePage ? "on" : "", plain(sheet.caption));
        b.type = "button";
        b.dataset.tab = sheet.pageIndex;
        b.addEventListener("click", () => input({op: "page", name: rec.n.addr, index: sheet.pageIndex}));
        rec.tabs.append(b);
      });
    }
    // Only the active page shows, whatever each sheet's own visibility says.
    n.children.forEach(sheet => { if (sheet.pageIndex !== undefined) sheet.visible = sheet.pageIndex === n.activePage; });
    break;
  }
  case "group": rec.legend.textContent = plain(n.caption); rec.legend.hidden = !n.caption; break;
  case "canvas": case "painted": {
    const sig = JSON.stringify([n.paint.map(op => op.bitmap ? [op.rect, statePictures[op.bitmap.picture]] : op), n.width, n.height]);
    if (rec.sig !== sig) { rec.sig = sig; paint(rec.cv || e, n); }
    break;
  }
  case "box": if (!n.children.length) e.textContent = plain(n.caption); break;
  }
}
const elements = new Map();  // path -> {e, kind, n, ...}
function sync(n, path, seen, parentAddr) {
  n.path = path;
  n.addr = n.own || !parentAddr ? n.name : parentAddr + "." + n.name;
  const kind = kindOf(n);
  let rec = elements.get(path);
  if (!rec || rec.kind !== kind) {
    rec = {kind};
    rec.e = create(kind, rec);
    elements.set(path, rec);
  }
  rec.n = n;
  seen.add(path);
  update(rec, n, kind);
  const kids = n.children.map(ch => sync(ch, path + "." + ch.name, seen, n.addr));
  placeChildren(rec.e, kids);
  return rec.e;
}
// Puts `kids` into `box` in order, moving only what is out of place (moving a focused
// element would take its focus away).
function placeChildren(box, kids) {
  const own = Array.from(box.children).filter(c => c.classList.contains("c"));
  let at = 0;
  for (const k of kids) {
    if (own[at] !== k) box.insertBefore(k, own[at] || null);
    else at++;
  }
  for (const c of Array.from(box.children)) if (c.classList.contains("c") && !kids.includes(c)) c.remove();
}
let formRoot = null, formTitle = null, lastClicked = null, mainForm = "", backdrop = null;
// A still picture of the main form for a modal form to stand over: it takes no input and
// names no control.
function still(title, root) {
  const b = el("div", "backdrop");
  const copy = root.cloneNode(true);
  b.append(title.cloneNode(true), copy);
  const from = root.querySelectorAll("canvas"), to = copy.querySelectorAll("canvas");
  to.forEach((c, i) => c.getContext("2d").drawImage(from[i], 0, 0));
  b.querySelectorAll("[data-name],[data-path],[id]").forEach(e => {
    e.removeAttribute("data-name"); e.removeAttribute("data-path"); e.removeAttribute("id");
  });
  b.inert = true;
  b.dataset.width = root.offsetWidth;
  return b;
}
function renderForm(f) {
  const stage = $("stage");
  if (!f) { stage.replaceChildren(); stage.classList.remove("modal"); elements.clear(); formRoot = null; mainForm = ""; backdrop = null; return; }
  if (!mainForm) mainForm = f.name;
  if (!formRoot || formRoot.dataset.form !== f.name) {
    if (f.name === mainForm) backdrop = null;
    else if (formRoot && formRoot.dataset.form === mainForm) backdrop = still(formTitle, formRoot);
    elements.clear();
    formTitle = el("div", "title");
    formRoot = el("div", "form");
    formRoot.dataset.form = f.name;
    stage.replaceChildren(...(backdrop ? [backdrop] : []), formTitle, formRoot);
    stage.classList.toggle("modal", !!backdrop);
  }
  formTitle.textContent = f.caption;
  formTitle.style.width = f.width + "px";
  formRoot.style.width = f.width + "px"; formRoot.style.height = f.height + "px";
  if (backdrop) {
    const left = Math.max(0, (Number(backdrop.dataset.width) - f.width) / 2) + "px";
    formTitle.style.left = formRoot.style.left = left;
    formTitle.style.top = "40px";
    formRoot.style.top = 40 + formTitle.offsetHeight + "px";
  }
  if (f.font) formRoot.style.font = fontCss(f.font);
  menus = f.menus || {};
  classes = f.classes || {};
  statePictures = f.pictures || [];
  // The cache keeps what this form shows, not every picture ever seen.
  if (pictures.size > 512) pictures.clear();
  const seen = new Set();
  placeChildren(formRoot, f.children.map(ch => sync(ch, ch.name, seen)));
  for (const p of Array.from(elements.keys())) if (!seen.has(p)) elements.delete(p);
}
// The control holding the focus in the module holds it in the page too.
function followFocus() {
  const focused = formRoot && formRoot.querySelector(".c.focus");
  if (!focused) return;
  const target = focused.matches("input,select,button,textarea,canvas,.lv") ? focused
    : (focused.querySelector("input,select,button,textarea") || focused);
  if (document.activeElement !== target) target.focus();
  if (target.velSel) target.setSelectionRange(...target.velSel);
}
)VELJS";
}

}  // namespace velhost
