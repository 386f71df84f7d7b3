// Works the QMLK07 form in velhost web as a person would, in headless Chromium: every visible
// control stands where the session's control tree puts it; the year-month by keystrokes; the
// warehouse lookup from sp03's button as a table (filtered once, two rows ticked); differences
// only ticked off and on; the run date's calendar; a scheme whose name is markup saved through
// the save dialog shows as text and runs nothing; the menu beside OK; OK and the job-reference
// dialog. Prints one
// line per finding; exits 1 at the first thing that does not happen.
//   node web_form_check.mjs URL [SCREENSHOT-ON-FAILURE.png]
import { chromium } from "playwright-core";

const [url, failShot] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: process.env.VEL_CHROMIUM || "/usr/bin/chromium",
                                        args: ["--no-sandbox"] });
const sel = path => `[data-path="${path}"]`;
// The work center may list the programs first; the form opens from its entry.
async function openForm(page) {
  await page.waitForSelector("[data-program=QMLK07], [data-name=ed01]");
  if (await page.$("[data-program=QMLK07]")) await page.click("[data-program=QMLK07]");
  await page.waitForSelector("[data-name=ed01]");
}
let page;
try {
  page = await browser.newPage({ viewport: { width: 1100, height: 800 } });
  const scriptErrors = [];
  page.on("pageerror", e => scriptErrors.push(String(e)));
  // Nothing the page shows may open a browser dialog of its own (alert, confirm).
  page.on("dialog", async d => { console.log("browser dialog " + d.message()); await d.dismiss(); });
  page.setDefaultTimeout(Number(process.env.VEL_BROWSER_TIMEOUT) || 30000);
  await page.goto(url);
  await page.fill("#user", "DS");
  await page.fill("#password", "demo");
  await page.click("#signin button[type=submit]");
  await openForm(page);
  const state = () => page.evaluate(() => fetch("/api/state").then(r => r.json()));
  // Asks `fn(arg)` in the page again and again until it answers true: each time it fetches
  // the session's state anew.
  const until = async (fn, arg) => {
    for (let i = 0; i < 600; i++) {
      if (await page.evaluate(fn, arg)) return;
      await page.waitForTimeout(50);
    }
    throw new Error("timed out waiting for " + JSON.stringify(arg));
  };
  // In the page: whether the session's control `name` is checked as `want` says.
  const isChecked = ([name, want]) => fetch("/api/state").then(r => r.json()).then(s => {
    const find = n => n.name === name ? n : n.children.map(find).find(Boolean);
    return find(s.form).checked === want;
  });
  const node = (tree, path) => {
    let n = tree;
    for (const name of path.split(".")) n = n && n.children.find(c => c.name === name);
    return n;
  };

  // Where each visible control should stand: its bounds added up from the form's client
  // origin, as the session's tree gives them; only the active page of a page control shows.
  const checkBounds = async which => {
    const tree = (await state()).form;
    const expected = [];
    const walk = (n, path, x, y) => n.children.forEach(c => {
      if (!c.visible || (tree.classes[n.class].includes("TPageControl") && c.pageIndex !== n.activePage)) return;
      const p = path ? path + "." + c.name : c.name;
      expected.push({ path: p, box: [x + c.left, y + c.top, c.width, c.height] });
      walk(c, p, x + c.left, y + c.top);
    });
    walk(tree, "", 0, 0);
    const actual = await page.evaluate(paths => {
      const origin = document.querySelector("#stage > .form").getBoundingClientRect();
      return paths.map(p => {
        const e = document.querySelector(`[data-path="${p}"]`);
        if (!e) return null;
        const r = e.getBoundingClientRect();
        return [r.left - origin.left, r.top - origin.top, r.width, r.height];
      });
    }, expected.map(e => e.path));
    let off = 0;
    expected.forEach((e, i) => {
      const a = actual[i];
      if (!a || a.some((v, k) => Math.abs(v - e.box[k]) > 1)) {
        off++;
        console.log("bounds " + e.path + " expected " + e.box.join(" ") + " got " + (a ? a.map(Math.round).join(" ") : "nothing"));
      }
    });
    console.log("bounds " + which + " checked " + expected.length + " off " + off);
  };
  await checkBounds("first page");

  await page.click("[data-name=ed01]");
  await page.keyboard.type("2026/12");
  await page.waitForFunction(() => document.querySelector("[data-name=ed01]").value === "2026/12");
  console.log("ed01 " + await page.inputValue("[data-name=ed01]"));

  // List mode of the warehouse panel, then its lookup button.
  const sp03 = "pgOption.tsOption1.sp03";
  await page.click(sel(sp03 + ".chkUserChoice"));
  await page.waitForSelector(sel(sp03 + ".pnlList.btnList") + ":visible");
  await page.click(sel(sp03 + ".pnlList.btnList"));
  await page.waitForSelector("#lookup[style*=flex]");
  console.log("lookup columns " + (await page.$$eval("#ltable th", ths => ths.map(t => t.textContent).filter(Boolean))).join(","));
  await page.fill("#lfilter", "w02");
  const shown = await page.$$eval("#ltable tr[data-row]", rows => rows.filter(r => !r.hidden).map(r => r.children[1].textContent));
  console.log("lookup filtered " + shown.join(","));
  await page.click("#ltable tr[data-row]:not([hidden]) .lpick");
  await page.fill("#lfilter", "");
  await page.click("#ltable tr[data-row='0'] .lpick");
  await page.click("#lok");
  await page.waitForFunction(() => document.getElementById("lookup").style.display === "none");
  await page.waitForFunction(p => document.querySelectorAll(`[data-path="${p}"] tr[data-item]`).length === 2, sp03 + ".pnlList.ListBox");
  const picked = (await state()).form;
  console.log("sp03 list " + node(picked, sp03 + ".pnlList.ListBox").items.map(i => i.caption).join(","));

  // Differences only: off by a click on the drawn box, which takes the focus, and on again by
  // the space bar there.
  for (const want of [false, true]) {
    if (want) {
      await page.waitForFunction(() => document.activeElement === document.querySelector("[data-name=chk04]"));
      await page.keyboard.press("Space");
    } else {
      await page.click("[data-name=chk04]");
    }
    await until(isChecked, ["chk04", want]);
  }
  console.log("chk04 checked");

  // The run date's calendar: the lookup button of edDate on the second page.
  await page.click("[data-tab='1']");
  await page.waitForSelector("[data-name=edDate]:visible");
  await checkBounds("second page");
  await page.click("[data-name=rdoExceptTime]");
  await page.waitForSelector("[data-name=btnDate]:not(:disabled)");
  await page.click("[data-name=btnDate]");
  await page.waitForSelector("#calendar[style*=flex]");
  await page.click("#cnext");
  const day = await page.getAttribute("#cdays button[data-day$='15']", "data-day");
  await page.click(`#cdays button[data-day='${day}']`);
  await page.waitForFunction(() => document.getElementById("calendar").style.display === "none");
  await page.waitForFunction(() => /\d/.test(document.querySelector("[data-name=edDate]").value));
  console.log("date picked " + day + " shows " + await page.inputValue("[data-name=edDate]"));

  // A scheme named as markup.
  const name = "<img src=x onerror=alert(1)>";
  await page.click("[data-name=btnInsert]");
  await page.waitForSelector("[data-name=edConName]");
  await checkBounds("save dialog");
  // Its first characters by keystrokes, the rest as an input method puts text in at once.
  await page.click("[data-name=edConName]");
  await page.keyboard.type(name.slice(0, 4));
  await page.keyboard.insertText(name.slice(4));
  // The name edit keeps as many characters as its MaxLength allows.
  const limit = node((await state()).form, "edConName").maxLength || name.length;
  const kept = name.slice(0, limit);
  await page.waitForFunction(k => document.querySelector("[data-name=edConName]").value === k, kept);
  await page.click("[data-name=btnOk]");
  await page.waitForSelector("[data-name=lstCondition] tr[data-item]");
  const texts = await page.$$eval("[data-name=lstCondition] td", tds => tds.map(t => t.textContent));
  const images = await page.$$eval("[data-name=lstCondition] img", imgs => imgs.length);
  console.log("scheme shown as text " + (texts.includes(kept) && images === 0 ? "yes" : "no") + " (" + kept + ")");
  // Differences only off, then the scheme opened by a double click puts it back on.
  await page.click("[data-tab='0']");
  await page.click("[data-name=chk04]");
  await until(isChecked, ["chk04", false]);
  await page.dblclick("[data-name=lstCondition] tr[data-item='0']");
  await until(isChecked, ["chk04", true]);
  console.log("scheme opened by double click, chk04 " + await page.evaluate(isChecked, ["chk04", true]));

  // The arrow beside OK opens the module's menu; Escape closes it without a pick.
  await page.click("[data-name=btnSpd]");
  await page.waitForSelector("#menu[style*=block] [data-item]");
  console.log("menu " + (await page.$$eval("#menu [data-item]", ds => ds.map(d => d.dataset.item + "=" + d.textContent))).join(","));
  await page.keyboard.press("Escape");
  await page.waitForSelector("#menu", { state: "hidden" });

  await page.click("[data-name=btnOk]");
  await page.waitForSelector("#modal[style*=flex]");
  console.log("dialog " + await page.textContent("#mtext"));
  await page.click("#mbtns button[data-answer=ok]");
  await page.waitForFunction(() => document.getElementById("modal").style.display === "none");
  console.log("answered");

  await page.waitForTimeout(300);
  for (const e of scriptErrors) console.log("script error " + e);
} catch (e) {
  console.log("failed " + String(e).split("\n")[0]);
  if (failShot && page) await page.screenshot({ path: failShot });
  process.exitCode = 1;
} finally {
  await browser.close();
}
