// The work center around the form in headless Chromium, as people use it: a wrong password
// is refused; DS opens QMLK07 from the programs list, types the year-month, picks the
// warehouses W01 and W02 from the lookup window, keeps differences only ticked, ticks the HTML
// output, presses OK and answers the job-reference dialog; finds the job in "My jobs", opens
// its report and downloads its CSV; saves a scheme and submits a job without the HTML
// output, whose report shows as a table of its CSV. A second DS session finds the scheme and
// opens it, ADMIN (signed in at the same time) neither sees it nor DS's job. Killing the
// second DS session's form process shows that session an error and leaves ADMIN's form
// working. Prints one line per finding; exits 1 at the first thing that does not happen.
//   node work_center.mjs URL [SCREENSHOT.png]
// The gateway must run with VEL_WEB_SHOW_PIDS=1 (the session answers its form's pid).
import { chromium } from "playwright-core";
import { readFileSync } from "node:fs";

const [url, screenshot] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: process.env.VEL_CHROMIUM || "/usr/bin/chromium",
                                        args: ["--no-sandbox"] });
const scriptErrors = [];
let step = "start";
const say = line => { console.log(line); step = line; };

async function newPage() {
  const context = await browser.newContext({ viewport: { width: 1000, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  page.on("pageerror", e => scriptErrors.push(String(e)));
  page.setDefaultTimeout(30000);
  await page.goto(url);
  return page;
}
async function signIn(page, user, password) {
  await page.fill("#user", user);
  await page.fill("#password", password);
  await page.click("#signin button[type=submit]");
}
async function openProgram(page) {
  await page.click("[data-program=QMLK07]");
  await page.waitForSelector("[data-name=ed01]");
}
async function typeInto(page, name, text) {
  await page.click(`[data-name=${name}]`);
  await page.keyboard.type(text);
  await page.waitForFunction(([n, t]) => (document.querySelector(`[data-name=${n}]`) || {}).value === t, [name, text]);
}
// The scheme toolbar's buttons, clicked with the pointer as a person does.
async function toolButton(page, name) {
  await page.click(`[data-name=${name}]`);
}
const sel = path => `[data-path="${path}"]`;
// Whether the session's control `name` is checked, from the form's state.
async function checked(page, name) {
  return page.evaluate(n => fetch("/api/state").then(r => r.json()).then(s => {
    const find = x => x.name === n ? x : x.children.map(find).find(Boolean);
    return !!(s && s.form && find(s.form) && find(s.form).checked);
  }), name);
}
async function until(page, fn) {
  for (let i = 0; i < 600; i++) {
    if (await fn()) return;
    await page.waitForTimeout(50);
  }
  throw new Error("timed out at " + step);
}
async function schemeRows(page) {
  return page.$$eval("[data-name=lstCondition] tr", rows => rows.map(r => r.textContent));
}

try {
  // DS, first session.
  const a = await newPage();
  await signIn(a, "DS", "wrong");
  await a.waitForFunction(() => document.getElementById("err").textContent.length > 0);
  say("refused " + await a.textContent("#err"));
  await signIn(a, "DS", "demo");
  await a.waitForSelector("[data-program=QMLK07]");
  say("program " + await a.textContent("[data-program=QMLK07]"));
  await openProgram(a);
  if (screenshot) await a.screenshot({ path: screenshot });
  await typeInto(a, "ed01", "2026/12");
  // The warehouses W01 and W02 from the lookup window of the warehouse panel's F2 button.
  const sp03 = "pgOption.tsOption1.sp03";
  await a.click(sel(sp03 + ".chkUserChoice"));
  await a.waitForSelector(sel(sp03 + ".pnlList.btnList") + ":visible");
  await a.click(sel(sp03 + ".pnlList.btnList"));
  await a.waitForSelector("#lookup[style*=flex]");
  for (const code of ["W01", "W02"])
    await a.click(`#ltable tr[data-row]:has(td:text-is("${code}")) .lpick`);
  await a.click("#lok");
  await a.waitForFunction(p => document.querySelectorAll(`[data-path="${p}"] tr[data-item]`).length === 2, sp03 + ".pnlList.ListBox");
  say("warehouses " + (await a.$$eval(sel(sp03 + ".pnlList.ListBox") + " tr[data-item]", rows => rows.map(r => r.textContent.trim()))).join(" | "));
  // Differences only: ticked (it is by default; a click would untick it).
  if (!(await checked(a, "chk04"))) await a.click("[data-name=chk04]");
  await until(a, () => checked(a, "chk04"));
  say("differences only ticked");
  // The HTML output on the system page.
  await a.click("[data-name=pgOption] [data-tab='1']");
  await a.waitForSelector("[data-name=chkHTML]:visible");
  await a.click("[data-name=chkHTML]");
  await until(a, () => checked(a, "chkHTML"));
  await a.click("[data-name=btnOk]");
  await a.waitForSelector("#modal[style*=flex]");
  const text = await a.textContent("#mtext");
  say("dialog " + text);
  const ref = (text.match(/J\d{8}-\d+/) || [""])[0];
  await a.click("#mbtns button[data-answer=ok]");
  await a.waitForFunction(() => document.getElementById("modal").style.display === "none");

  // My jobs refreshes by itself until the job is done.
  await a.waitForSelector(`#jobtable tr[data-job="${ref}"][data-status=done]`, { timeout: 60000 });
  say("job " + ref + " done");
  await a.click(`[data-report="${ref}"]`);
  const frame = a.frameLocator("#reportframe");
  await frame.locator("table.data tbody tr").first().waitFor();
  for (const row of await frame.locator("table.data tbody tr").all())
    say("report row " + (await row.locator("td").allTextContents()).join(","));
  say("report sandbox=" + await a.getAttribute("#reportframe", "sandbox"));
  const [download] = await Promise.all([a.waitForEvent("download"), a.click(`[data-csv="${ref}"]`)]);
  say("download " + download.suggestedFilename());
  for (const line of readFileSync(await download.path(), "utf8").split(/\r?\n/)) if (line) say("csv " + line);

  // A scheme saved in the form (the form closed after OK: open it again).
  await openProgram(a);
  await typeInto(a, "ed01", "2026/11");
  step = "typed 2026/11";
  await toolButton(a, "btnInsert");
  await a.waitForSelector("[data-name=edConName]");
  step = "save dialog";
  await typeInto(a, "edConName", "WebScheme1");
  await a.click("[data-name=btnOk]");
  await a.waitForFunction(() => [...document.querySelectorAll("[data-name=lstCondition] tr")].some(r => r.textContent.includes("WebScheme1")));
  say("scheme saved");

  // A job without an HTML output: its report is its CSV as a table.
  await a.click("[data-name=btnOk]");
  await a.waitForSelector("#modal[style*=flex]");
  const plain = ((await a.textContent("#mtext")).match(/J\d{8}-\d+/) || [""])[0];
  say("second job " + plain);
  await a.click("#mbtns button[data-answer=ok]");
  await a.waitForSelector(`#jobtable tr[data-job="${plain}"][data-status=done]`, { timeout: 60000 });
  await a.click(`[data-report="${plain}"]`);
  await a.waitForSelector("#reporttable tr");
  for (const row of await a.$$("#reporttable tr"))
    say("table row " + (await row.$$eval("th,td", cells => cells.map(c => c.textContent))).join(","));

  // DS again, in a new session; ADMIN at the same time.
  const b = await newPage();
  await signIn(b, "DS", "demo");
  await openProgram(b);
  const c = await newPage();
  await signIn(c, "ADMIN", "admin");
  await openProgram(c);
  await b.waitForFunction(() => [...document.querySelectorAll("[data-name=lstCondition] tr")].some(r => r.textContent.includes("WebScheme1")));
  await b.click("[data-name=lstCondition] tr:has-text('WebScheme1')");
  await toolButton(b, "btnOpen");
  await b.waitForFunction(() => (document.querySelector("[data-name=ed01]") || {}).value === "2026/11");
  say("scheme reopened ed01=" + await b.inputValue("[data-name=ed01]"));
  say("admin schemes " + ((await schemeRows(c)).some(r => r.includes("WebScheme1")) ? "include" : "exclude") + " WebScheme1");
  await c.waitForSelector("#jobtable");
  await c.waitForFunction(() => window.velCenter && document.querySelectorAll("#jobtable tr").length >= 1);
  await c.evaluate(() => window.velCenter.refreshJobs());
  say("admin jobs " + ((await c.$$(`#jobtable tr[data-job="${ref}"]`)).length ? "include" : "exclude") + " " + ref);

  // One user's form process killed: that user sees the error, the other works on.
  const pid = await b.evaluate(async () => (await (await fetch("/api/session")).json()).formPid);
  process.kill(pid, "SIGKILL");
  await b.waitForFunction(() => document.getElementById("err").textContent.length > 0);
  say("killed session shows " + await b.textContent("#err"));
  await typeInto(c, "ed01", "2026/10");
  say("other form works ed01=" + await c.inputValue("[data-name=ed01]"));

  await a.click("#signout");
  await a.waitForSelector("#signin:not([hidden])");
  say("signed out programs " + ((await a.$$("[data-program]")).length ? "shown" : "gone"));
  for (const e of scriptErrors) say("script error " + e);
} catch (e) {
  say("failed after \"" + step + "\": " + String(e).split("\n")[0]);
  process.exitCode = 1;
} finally {
  await browser.close();
}
