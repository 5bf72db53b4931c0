// The browser build on an emulated phone, in headless Chromium: the page loads and shows the main
// menu; touches (real touch events sent through the DevTools protocol) turn a switch off in the
// settings, start level 1, aim with a drag and fire on release; the level is won and the victory
// popup shows; after a reload the game opens at level 2 with the switch still off. Screenshots
// are pixel-checked where the screens' layout puts their elements, and kept in build/web/test/.
//
//   node --test tests/web/touch_test.mjs        (tools/web.sh test builds the page first)
//
// Environment: TRICKSHOT_WEB_SITE (the page folder, default build/web/site), CHROMIUM (the
// browser, default the chromium on PATH).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { PNG } from "pngjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const site = process.env.TRICKSHOT_WEB_SITE || path.join(repo, "build", "web", "site");
const outDir = path.join(path.dirname(site), "test");

// A mid-range Android phone held upright: 360 x 800 CSS pixels at a device pixel ratio of 2.
const phone = { width: 360, height: 800, ratio: 2 };

let server, browser, context, page, cdp, address;
const measured = {};

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error("no chromium on PATH (tools/setup.sh web installs Debian's)");
}

// The page server on a free loopback port; resolves with its address.
function startServer() {
  return new Promise((resolve, reject) => {
    server = spawn("python3", [path.join(repo, "tools", "web_serve.py"), "--port", "0", "--root", site],
                   { stdio: ["ignore", "pipe", "pipe"] });
    let log = "";
    server.stderr.on("data", (d) => { log += d; });
    server.stdout.on("data", (d) => {
      const m = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(String(d));
      if (m) resolve(m[1]);
    });
    server.on("exit", (code) => reject(new Error(`the page server stopped (${code}): ${log}`)));
  });
}

async function probe(elements = []) {
  return page.evaluate((paths) => {
    if (!window.Module || !Module.calledRun || !Module.ccall) return { started: false };
    return JSON.parse(Module.ccall("trickshot_probe", "string", ["string"], [JSON.stringify(paths)]));
  }, elements);
}

// Polls the probe until `done(state)` holds; fails with the last state after `seconds`.
async function waitFor(what, done, seconds = 20, elements = []) {
  const until = Date.now() + seconds * 1000;
  let state;
  while (Date.now() < until) {
    state = await probe(elements);
    if (state.started && done(state)) return state;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`timed out waiting for ${what}; the game said ${JSON.stringify(state)}`);
}

async function waitFrames(n) {
  const start = (await probe()).frames;
  await waitFor(`${n} frames`, (s) => s.frames >= start + n, 20);
}

// Game pixels (origin bottom left) to the page's CSS pixels.
async function toPage(state, x, y) {
  const box = await page.locator("#canvas").boundingBox();
  const [w, h] = state.screen;
  return { x: box.x + (x * box.width) / w, y: box.y + ((h - y) * box.height) / h };
}

async function touch(type, point) {
  await cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ x: point.x, y: point.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
}

// A tap in the middle of an element: press, a few frames held, release.
async function tap(pathName) {
  const state = await waitFor(`${pathName} to show`, (s) => s.elements[pathName] && !s.screens.animating, 20, [pathName]);
  const [x, y, w, h] = state.elements[pathName].rect;
  const at = await toPage(state, x + w / 2, y + h / 2);
  await touch("touchStart", at);
  await waitFrames(3);
  await touch("touchEnd", at);
}

// The screenshot as the phone shows it, in device pixels, kept for people to look at.
async function screenshot(name) {
  const file = path.join(outDir, `${name}.png`);
  const png = PNG.sync.read(await page.screenshot({ path: file }));
  return {
    png, file,
    at(x, y) {  // game pixels, origin bottom left (the screenshot is the canvas, edge to edge)
      const px = Math.max(0, Math.min(png.width - 1, Math.round(x)));
      const py = Math.max(0, Math.min(png.height - 1, Math.round(png.height - 1 - y)));
      const i = (py * png.width + px) * 4;
      return [png.data[i] / 255, png.data[i + 1] / 255, png.data[i + 2] / 255];
    },
  };
}

// The checks the desktop screen tests make: not blank, and each flat element drawn in its colour
// near its left edge (past a pill's round end, short of its caption).
function checkScreen(shot, state, paths) {
  assert.equal(shot.png.width, state.screen[0], "the screenshot is the game's drawable, pixel for pixel");
  assert.equal(shot.png.height, state.screen[1]);
  const colours = new Set();
  let lo = 1, hi = 0;
  for (let y = 0; y < shot.png.height; y += 6)
    for (let x = 0; x < shot.png.width; x += 6) {
      const [r, g, b] = shot.at(x, y);
      colours.add(`${Math.floor(r * 15)},${Math.floor(g * 15)},${Math.floor(b * 15)}`);
      const l = 0.299 * r + 0.587 * g + 0.114 * b;
      lo = Math.min(lo, l);
      hi = Math.max(hi, l);
    }
  assert.ok(colours.size > 6, `${shot.file} is nearly blank (${colours.size} colours)`);
  assert.ok(hi - lo > 0.4, `${shot.file} has no contrast (${lo}..${hi})`);
  for (const p of paths) {
    const e = state.elements[p];
    assert.ok(e, `${p} is shown`);
    if (!e.color || e.color[3] < 0.95) continue;
    const [x, y, w, h] = e.rect;
    const control = p.includes("Button") || p.includes("Switch");
    const inset = control ? Math.max(h * 0.5, w * 0.08) + 2 : 12;
    // A grid of pixels spread up the element, most of which must be its colour: the victory
    // popup's confetti falls in front of it, and a piece may cover a few of them but not most. The
    // grid stays inside a control's round end, and near a panel's edge, short of what it holds.
    const stepX = control ? Math.max(1, Math.min(h * 0.08, 10)) : 2;
    const stepY = Math.max(1, Math.min(h * 0.08, 24));
    const cx = x + inset, cy = y + h * (control ? 0.22 : 0.5);
    let matching = 0;
    for (let i = -2; i <= 2; ++i)
      for (let k = -2; k <= 2; ++k) {
        const c = shot.at(cx + i * stepX, cy + k * stepY);
        if (Math.hypot(c[0] - e.color[0], c[1] - e.color[1], c[2] - e.color[2]) < 0.12) ++matching;
      }
    const got = shot.at(cx, cy);
    assert.ok(matching >= 13, `${p} at (${cx}, ${cy}) is ${got.map((c) => c.toFixed(2))} (${matching} of 25 ` +
                              `pixels match), its colour is ${e.color.slice(0, 3).map((c) => c.toFixed(2))} (${shot.file})`);
  }
}

const mainElements = ["Main/TitleBand", "Main/StartButton", "Main/SettingsButton", "Main/LevelPill"];
const victoryElements = ["Victory/Window", "Victory/Window/TitleBand", "Victory/Window/NextButton",
                         "Victory/Window/ReplayButton", "Victory/Window/MenuButton"];

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "index.html")), `${site} has no page: run 'bash tools/web.sh build'`);
  fs.mkdirSync(outDir, { recursive: true });
  address = await startServer();
  const root = process.getuid?.() === 0;
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // Chromium refuses to start as root inside its sandbox; only then is it turned off.
    chromiumSandbox: !root,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync",
           // WebGL 2 without a GPU: Chromium's software renderer, allowed for this local page.
           "--enable-unsafe-swiftshader", "--use-angle=swiftshader"],
  });
  context = await browser.newContext({
    viewport: { width: phone.width, height: phone.height }, deviceScaleFactor: phone.ratio,
    isMobile: true, hasTouch: true,
  });
  page = await context.newPage();
  // The game's warnings and errors (its log reaches the console), and the page's own errors.
  page.on("console", (m) => {
    if (m.type() === "error" || /\[(warning|error)\]/.test(m.text())) console.log(`page: ${m.text()}`);
  });
  page.on("pageerror", (e) => console.log(`page error: ${e.message}`));
  cdp = await context.newCDPSession(page);
});

after(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  fs.writeFileSync(path.join(outDir, "measurements.json"), JSON.stringify(measured, null, 2) + "\n");
  console.log(`measured: ${JSON.stringify(measured)}`);
  await browser?.close();
  server?.kill();
});

test("the page loads and shows the main menu over level 1", async () => {
  await page.goto(address);
  const state = await waitFor("the main menu", (s) => s.screens?.panel === "Main" && !s.screens.animating, 30, mainElements);
  measured.firstFrameMs = Math.round(state.firstFrameMs);
  measured.menuReadyMs = Math.round(await page.evaluate(() => performance.now()));
  measured.loadTimes = await page.evaluate(() => Module.loadTimes);
  assert.equal(state.progress.selectedLevelIdx, 0, "a new player starts at level 1");
  const loading = await page.evaluate(() => {
    const bar = document.getElementById("loading");
    return { shown: getComputedStyle(bar).display !== "none", percent: bar.getAttribute("aria-valuenow") };
  });
  assert.deepEqual(loading, { shown: false, percent: "100" }, "the loading bar filled, then gave way to the game");
  assert.deepEqual(state.screen, [phone.width * phone.ratio, phone.height * phone.ratio], "the canvas fills the phone");
  checkScreen(await screenshot("main-menu"), state, mainElements);
});

test("a touch in the settings turns the sound switch off", async () => {
  assert.equal((await probe()).progress.sound, true);
  await tap("Main/SettingsButton");
  await waitFor("the settings popup", (s) => s.screens.popup === "Settings" && !s.screens.animating);
  assert.equal(await page.evaluate(() => Boolean(Module.fullscreenRequested)), true, "the first tap asks for full screen");
  // Sound plays through OpenAL's Web Audio context, which runs from the first touch on.
  assert.equal(await page.evaluate(() => window.AL && AL.currentCtx && AL.currentCtx.audioCtx.state), "running");
  await tap("Settings/Window/SoundToggle/Switch");
  await waitFor("the sound to go off", (s) => s.progress.sound === false);
  await tap("Settings/Window/CloseButton");
  await waitFor("the settings to close", (s) => s.screens.popup === null && !s.screens.animating);
});

test("a touch drag and release wins level 1 and the victory popup shows", async () => {
  await tap("Main/StartButton");
  await waitFor("the level to start", (s) => s.screens.panel === "Ingame" && !s.screens.animating);
  // The frame rate while the first level plays (before the shot).
  await waitFor("a frame-rate reading", (s) => s.fps > 0);
  await new Promise((r) => setTimeout(r, 3000));
  const playing = await probe();
  measured.levelOneFps = Math.round(playing.fps * 10) / 10;
  measured.levelOneWorkMs = Math.round(playing.workMs * 100) / 100;

  // The phone's back gesture (a step back in the page's history) is the game's back key: it pauses.
  await page.evaluate(() => history.back());
  await waitFor("the pause popup", (s) => s.screens.popup === "Pause" && !s.screens.animating);
  await tap("Pause/Window/ResumeButton");
  await waitFor("the level to resume", (s) => s.screens.popup === null && !s.screens.animating);

  const aim = await page.evaluate(() => JSON.parse(Module.ccall("trickshot_aim_points", "string", ["number", "number"], [0, 2])));
  assert.ok(aim, "the level has a player to aim");
  const state = await probe();
  const [w, h] = state.screen;
  const press = await toPage(state, aim.press[0] * w, aim.press[1] * h);
  const drag = await toPage(state, aim.drag[0] * w, aim.drag[1] * h);
  await touch("touchStart", press);
  await waitFrames(2);
  for (let i = 1; i <= 6; ++i) {
    await touch("touchMove", { x: press.x + ((drag.x - press.x) * i) / 6, y: press.y + ((drag.y - press.y) * i) / 6 });
    await waitFrames(1);
  }
  await waitFrames(6);  // the aim lags the finger by two frames
  await touch("touchEnd", drag);

  const won = await waitFor("the level to end", (s) => s.firstEnd !== null, 30);
  assert.equal(won.firstEnd.result, "Won", "the shot dropped the enemy");
  const victory = await waitFor("the victory popup", (s) => s.screens.popup === "Victory" && !s.screens.animating, 30,
                                victoryElements);
  assert.equal(victory.progress.selectedLevelIdx, 1, "the win moved the progress to level 2");
  assert.ok(victory.progress.starsInLevel0 > 0, "the win earned stars");
  await new Promise((r) => setTimeout(r, 1500));  // the star bar fills
  checkScreen(await screenshot("victory"), await probe(victoryElements), victoryElements);
});

test("after a reload the game opens at level 2 with the progress and the switch kept", async () => {
  const before = await probe();
  // Every write was copied to IndexedDB (the copies run right after each commit).
  const store = await page.evaluate(() => Module.persistentStore &&
                                    { ...Module.persistentStore, flush: undefined });
  assert.ok(store && store.flushes > 0 && store.failures === 0, `the store was copied: ${JSON.stringify(store)}`);
  await page.waitForFunction(() => !Module.persistentStore.running && !Module.persistentStore.scheduled);
  await page.reload();
  const state = await waitFor("the main menu after the reload", (s) => s.screens?.panel === "Main" && !s.screens.animating,
                              30, mainElements);
  assert.equal(state.progress.selectedLevelIdx, 1, "the game opens at level 2");
  assert.equal(state.progress.UnlockedLevelIdx, before.progress.UnlockedLevelIdx);
  assert.equal(state.progress.starsInLevel0, before.progress.starsInLevel0, "the stars are kept");
  assert.equal(state.progress.sound, false, "the sound switch stays off");
  checkScreen(await screenshot("main-menu-level-2"), state, mainElements);
});

test("on a notched phone the menu keeps its controls inside the safe area", async () => {
  // The same menu without insets, to compare with.
  await page.goto(address);
  const plain = await waitFor("the main menu", (s) => s.screens?.panel === "Main" && !s.screens.animating, 30, mainElements);
  const notched = await context.newPage();
  const notchedCdp = await context.newCDPSession(notched);
  // A notch and a home-indicator strip, as the browser reports them through env(safe-area-inset-*).
  await notchedCdp.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 48, bottom: 34 } });
  const [previous, previousCdp] = [page, cdp];
  page = notched;
  cdp = notchedCdp;
  try {
    await page.goto(address);
    const state = await waitFor("the main menu", (s) => s.screens?.panel === "Main" && !s.screens.animating, 30, mainElements);
    const [w, h] = state.screen;
    assert.deepEqual(state.safeArea, [0, 34 * phone.ratio, w, h - (48 + 34) * phone.ratio]);
    const [sx, sy, sw, sh] = state.safeArea;
    for (const p of ["Main/StartButton", "Main/SettingsButton", "Main/LevelPill"]) {
      const [x, y, ew, eh] = state.elements[p].rect;
      assert.ok(x >= sx - 0.5 && y >= sy - 0.5 && x + ew <= sx + sw + 0.5 && y + eh <= sy + sh + 0.5,
                `${p} ${JSON.stringify(state.elements[p].rect)} is inside the safe area ${JSON.stringify(state.safeArea)}`);
    }
    assert.ok(state.elements["Main/LevelPill"].rect[1] < plain.elements["Main/LevelPill"].rect[1] - 40,
              "the level pill moved down, clear of the notch");
    checkScreen(await screenshot("main-menu-notched"), state, mainElements);
  } finally {
    page = previous;
    cdp = previousCdp;
    await notched.close();
  }
});
