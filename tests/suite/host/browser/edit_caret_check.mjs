// Mends filled fields in velhost web as a person would, in headless Chromium: a footer line by
// Home, the arrows, Shift+End, a click between its characters and Backspace in the middle; the
// masked year-month a digit at a time; then the scheme-overwrite question over the save window,
// which must be the top layer and hold the keyboard. Prints one line per finding; exits 1 at the
// first thing that does not happen.
//   node edit_caret_check.mjs URL [SCREENSHOT-ON-FAILURE.png]
import { chromium } from "playwright-core";

const [url, failShot] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: process.env.VEL_CHROMIUM || "/usr/bin/chromium",
                                        args: ["--no-sandbox"] });
let page;
try {
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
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

  // The field shows `want`, as the form holds it after every input so far.
  const shows = async (field, want) => {
    await page.waitForFunction(([f, w]) => document.querySelector(`[data-name=${f}]`).value === w, [field, want])
      .catch(async () => { throw new Error(field + " shows " + await page.inputValue(`[data-name=${field}]`) + ", not " + want); });
    const held = await page.evaluate(f => fetch("/api/state").then(r => r.json()).then(s => {
      const find = n => n.name === f ? n : n.children.map(find).find(Boolean);
      return find(s.form).caption;
    }), field);
    if (held !== want) throw new Error(field + " shows " + want + " but the form holds " + held);
  };
  const press = async (...keys) => { for (const k of keys) await page.keyboard.press(k); };

  // The first footer line as the footer code filled it, mended.
  await page.click("[data-tab='1']");
  await page.waitForSelector("[data-name=edNote1]:visible");
  const note = "[data-name=edNote1]";
  await shows("edNote1", "本表仅供内部使用");
  await page.click(note);
  await press("End");
  await page.keyboard.type("(草稿)");
  await shows("edNote1", "本表仅供内部使用(草稿)");
  await press("Home", "ArrowRight", "ArrowRight");
  await page.keyboard.type("不");
  await shows("edNote1", "本表不仅供内部使用(草稿)");
  // Backspace in the middle.
  await press("End", "ArrowLeft", "ArrowLeft", "ArrowLeft", "ArrowLeft", "Backspace");
  await shows("edNote1", "本表不仅供内部使(草稿)");
  // A click between characters puts the form's caret where the page put its own.
  const box = await page.locator(note).boundingBox();
  await page.mouse.click(box.x + 40, box.y + box.height / 2);
  const at = await page.$eval(note, e => e.selectionStart);
  await page.keyboard.type("X");
  const before = "本表不仅供内部使(草稿)";
  await shows("edNote1", before.slice(0, at) + "X" + before.slice(at));
  console.log("click placed the caret at " + at);
  // Shift+End selects to the end, the page shows that selection, and Backspace takes it.
  await press("Home", "ArrowRight", "Shift+End");
  await page.waitForFunction(n => { const e = document.querySelector(n); return e.selectionStart === 1 && e.selectionEnd === e.value.length; }, note);
  await press("Backspace");
  await shows("edNote1", "本");
  console.log("footer mended");

  // The year-month: typed, then its last digit and its fourth mended in place.
  await page.click("[data-tab='0']");
  await page.click("[data-name=ed01]");
  await page.keyboard.type("202613");
  await shows("ed01", "2026/13");
  await press("End", "Backspace");
  await page.keyboard.type("2");
  await shows("ed01", "2026/12");
  await press("Home", "ArrowRight", "ArrowRight", "ArrowRight");
  await page.keyboard.type("5");
  await shows("ed01", "2025/12");
  console.log("ed01 mended 2025/12");

  // A scheme saved once, then saved again under the same name: the question about replacing it
  // stands over the save window.
  for (const round of [1, 2]) {
    await page.click("[data-name=btnInsert]");
    await page.waitForSelector("[data-name=edConName]");
    await page.click("[data-name=edConName]");
    await page.keyboard.type("S1");
    await shows("edConName", "S1");
    await page.click("[data-name=btnOk]");
    if (round === 1) await page.waitForSelector("[data-name=lstCondition] tr[data-item]");
  }
  await page.waitForSelector("#modal[style*=flex]");
  // Hit-testing follows the order the layers are painted in; the form under the question takes
  // no pointer while it is up, so it is let take one for this look only.
  const layer = await page.evaluate(() => {
    const stage = document.getElementById("stage"), inert = stage.inert;
    stage.inert = false;
    const m = document.getElementById("modal"), pick = e => { const r = e.getBoundingClientRect(); return document.elementFromPoint(r.left + 3, r.top + 3); };
    const saveName = document.querySelector("[data-name=edConName]").getBoundingClientRect();
    const overName = document.elementFromPoint(saveName.left + 3, saveName.top + 3);
    stage.inert = inert;
    return [m.contains(pick(document.getElementById("mkind"))), m.contains(pick(document.getElementById("mtext"))),
            m.contains(overName), m.contains(document.activeElement)].join(" ");
  });
  console.log("question on top " + layer);
  // Clicks and keys meant for the save window do not reach it while the question is up.
  const name = await page.locator("[data-name=edConName]").boundingBox();
  await page.mouse.click(name.x + 5, name.y + 5);
  await press("Tab");
  await page.keyboard.type("Z");
  console.log("focus stays in the question " + await page.evaluate(() => document.getElementById("modal").contains(document.activeElement)));
  await press("Shift+Tab");
  await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.answer === "ok");
  await press("Enter");
  await page.waitForFunction(() => document.getElementById("modal").style.display === "none");
  await page.waitForFunction(() => !document.querySelector("[data-name=edConName]"));
  console.log("replaced by the keyboard");

  await page.waitForTimeout(300);
  for (const e of scriptErrors) console.log("script error " + e);
} catch (e) {
  console.log("failed " + String(e).split("\n")[0]);
  if (failShot && page) await page.screenshot({ path: failShot });
  process.exitCode = 1;
} finally {
  await browser.close();
}
