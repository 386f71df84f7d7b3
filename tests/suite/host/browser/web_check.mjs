// Signs in to velhost web at URL in headless Chromium and works the QMLK07 form as a person
// would: a wrong password first, then the right one; reads back where ed01 stands; types the
// year-month by keystrokes, presses OK and answers the job-reference dialog. Prints one line
// per finding; exits 1 at the first thing that does not happen. An https URL is the test's
// own throwaway certificate, which the browser takes without asking.
//   node web_check.mjs URL [SCREENSHOT.png]
import { chromium } from "playwright-core";

const [url, screenshot] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: process.env.VEL_CHROMIUM || "/usr/bin/chromium",
                                        args: ["--no-sandbox"] });
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 },
                                       ignoreHTTPSErrors: url.startsWith("https:") });
  const scriptErrors = [];
  page.on("pageerror", e => scriptErrors.push(String(e)));
  page.setDefaultTimeout(30000);
  await page.goto(url);
  await page.fill("#user", "DS");
  await page.fill("#password", "wrong");
  await page.click("#signin button[type=submit]");
  await page.waitForFunction(() => document.getElementById("err").textContent.length > 0);
  console.log("refused " + await page.textContent("#err"));
  await page.fill("#password", "demo");
  await page.click("#signin button[type=submit]");
  await page.click("[data-program=QMLK07]");
  for (const c of await page.context().cookies())
    console.log(`cookie ${c.name} secure=${c.secure} httpOnly=${c.httpOnly} sameSite=${c.sameSite}`);
  await page.waitForSelector("[data-name=ed01]");
  const box = await page.evaluate(() => {
    const e = document.querySelector("[data-name=ed01]");
    return [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight].join(" ");
  });
  console.log("ed01 " + box);
  if (screenshot) await page.screenshot({ path: screenshot });
  await page.click("[data-name=ed01]");
  await page.keyboard.type("2026/12");
  await page.click("[data-name=btnOk]");
  await page.waitForSelector("#modal[style*=flex]");
  console.log("dialog " + await page.textContent("#mtext"));
  await page.click("#mbtns button[data-answer=ok]");
  await page.waitForFunction(() => document.getElementById("modal").style.display === "none");
  console.log("answered");
  await page.click("#signout");
  await page.waitForSelector("#signin:not([hidden])");
  console.log("signed out");
  for (const e of scriptErrors) console.log("script error " + e);
} catch (e) {
  console.log("failed " + String(e).split("\n")[0]);
  process.exitCode = 1;
} finally {
  await browser.close();
}
