// The web report as a person meets it in headless Chromium: signed in to velhost web at URL,
// DS clicks the web report of QMLK07 and the new tab shows the report without asking again.
// Then a browser with no sign-in opens the report's address: the site's own sign-in page (in
// Chinese, and in English for Culture=en), worked by keystrokes (the user field has the focus,
// Tab to the password, Enter sends; a wrong password is refused and the user stays typed).
// Opened again, the work center's link is spent. Prints one line per finding; exits 1 at the
// first thing that does not happen.
//   node report_site_check.mjs URL [SCREENSHOT-ON-FAILURE.png]
import { chromium } from "playwright-core";

const [url, failShot] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: process.env.VEL_CHROMIUM || "/usr/bin/chromium",
                                        args: ["--no-sandbox"] });
let page;
const say = line => console.log(line);
try {
  const center = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  page = await center.newPage();
  const scriptErrors = [];
  page.on("pageerror", e => scriptErrors.push(String(e)));
  page.setDefaultTimeout(Number(process.env.VEL_BROWSER_TIMEOUT) || 30000);
  await page.goto(url);
  await page.fill("#user", "DS");
  await page.fill("#password", "demo");
  await page.click("#signin button[type=submit]");
  await page.waitForSelector("[data-program=QMLK07], [data-name=ed01]");
  if (await page.$("[data-program=QMLK07]")) await page.click("[data-program=QMLK07]");
  await page.waitForSelector("[data-name=ed01]");
  await page.click("[data-name=ed01]");
  await page.keyboard.type("202612");

  // The report opens in a tab of its own, already signed in.
  const [tab] = await Promise.all([center.waitForEvent("page"), page.click("[data-name=btnWebDesign]")]);
  await tab.waitForLoadState();
  await tab.waitForSelector("table.data");
  if (!(await tab.textContent("body")).includes("成本差异分析表")) throw new Error("the tab shows no report: " + tab.url());
  const reportUrl = tab.url();
  if (!reportUrl.includes("/Server/ReportView.aspx?")) throw new Error("the tab stayed at " + reportUrl);
  say("report tab " + new URL(reportUrl).pathname);
  const link = await page.getAttribute("#opened a", "href");
  if (!link || !link.includes("/Server/Pass.aspx?Pass=")) throw new Error("the page's link is " + link);
  say("shown as " + await page.textContent("#opened a"));

  // Another browser, nobody signed in: the sign-in page in the report's language.
  const stranger = await browser.newContext();
  const other = await stranger.newPage();
  other.setDefaultTimeout(Number(process.env.VEL_BROWSER_TIMEOUT) || 30000);
  for (const [culture, heading] of [["en", "Sign in to see the report"], ["zh-CHS", "登录后查看报表"]]) {
    await other.goto(reportUrl.replace(/Culture=[^&]*/, "Culture=" + culture));
    if (await other.textContent("h1") !== heading) throw new Error(culture + " sign-in heading " + await other.textContent("h1"));
    if (await other.$("table.data")) throw new Error("a report shown before signing in");
    say("asked in " + culture + ": " + heading);
  }
  // The language the person last asked in (Chinese) stays for the keystrokes.
  const focused = () => other.evaluate(() => document.activeElement && document.activeElement.name);
  if (await focused() !== "UserID") throw new Error("the focus starts on " + await focused());
  await other.keyboard.type("DS");
  await other.keyboard.press("Tab");
  if (await focused() !== "Password") throw new Error("Tab went to " + await focused());
  await other.keyboard.type("wrong");
  await other.keyboard.press("Enter");
  await other.waitForSelector(".note");
  say("refused " + await other.textContent(".note"));
  if (await other.$("table.data")) throw new Error("a wrong password shows the report");
  if (await other.inputValue("[name=UserID]") !== "DS") throw new Error("the user name was not kept");
  if (await focused() !== "Password") throw new Error("after a refusal the focus is on " + await focused());
  await other.keyboard.type("demo");
  await other.keyboard.press("Escape");  // nothing to cancel: the form stays as typed
  await other.keyboard.press("Enter");
  await other.waitForSelector("table.data");
  say("signed in to " + new URL(other.url()).pathname);

  // The work center's link, once used, is spent for anyone who has it.
  const third = await (await browser.newContext()).newPage();
  await third.goto(link);
  await third.waitForSelector(".note");
  if (await third.$("table.data")) throw new Error("a spent link shows the report");
  say("spent link: " + await third.textContent(".note"));
  if (scriptErrors.length) throw new Error("page script errors: " + scriptErrors.join("; "));
  await browser.close();
} catch (e) {
  console.log("FAILED " + e.message);
  if (process.env.VEL_DEBUG_PAGES) for (const c of browser.contexts()) for (const p of c.pages()) if (p.url().includes("/Server/")) console.log(p.url() + "\n" + (await p.content().catch(() => "")).slice(0, 1500));
  if (failShot && page) await page.screenshot({ path: failShot }).catch(() => {});
  await browser.close();
  process.exit(1);
}
