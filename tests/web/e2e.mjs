// The browser game end to end in headless Chromium: load build-web/ from a local server, play
// through the menus and the first stage, and compare the canvas with korvane-sim's shots of the
// same script. Usage: node e2e.mjs SOURCE_DIR BUILD_DIR (BUILD_DIR holds korvane-sim).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { serveFolder } from './static-server.mjs';

const [source, build] = process.argv.slice(2).map((p) => path.resolve(p));
const web = path.join(source, 'build-web');
const sim = path.join(build, 'korvane-sim');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-e2e-'));
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
  if (!ok) failures++;
}

// ---- static servers on free ports: the built game, and the same page over the test's data ----
const servers = [];
const serve = (root) => serveFolder(root, servers);
const base = await serve(web);

// The test's own program folder, packed as scripts/web packs the real one: stage 0 an empty
// file, stage 1 its 170 bytes followed by 1 MB of 0xFF, and a ranking address to send to.
const app = path.join(tmp, 'app');
fs.cpSync(path.join(source, 'stage'), path.join(app, 'stage'), { recursive: true });
fs.writeFileSync(path.join(app, 'stage', '0.stg'), '');
fs.writeFileSync(path.join(app, 'stage', '1.stg'), Buffer.concat([
  fs.readFileSync(path.join(source, 'stage', '1.stg')), Buffer.alloc(1 << 20, 0xff)]));
fs.writeFileSync(path.join(app, 'ranking.cfg'),
  'address = https://rank.example/r.cgi\noffset = 1000000\nmodulus1 = 131\nmodulus2 = 251\n');
const testWeb = path.join(tmp, 'web');
fs.mkdirSync(testWeb);
for (const f of fs.readdirSync(web))
  if (fs.statSync(path.join(web, f)).isFile()) fs.copyFileSync(path.join(web, f), path.join(testWeb, f));
execFileSync('python3', ['/usr/share/emscripten/tools/file_packager.py', 'korvane.data',
  '--preload', `${app}/stage@/korvane/stage`, `${app}/ranking.cfg@/korvane/ranking.cfg`,
  `${source}/teach@/korvane/teach`,
  '--js-output=data.js'],
{ cwd: testWeb, stdio: 'pipe' });  // (its note on FORCE_FILESYSTEM, which the program has, is not shown)
const testBase = await serve(testWeb);

// ---- korvane-sim's shots of the same script ----
function simulate(script, seed, appDir = build) {
  const dir = fs.mkdtempSync(path.join(tmp, 'sim-'));
  const text = script.replace(/@DIR@/g, dir);
  const out = execFileSync(sim, ['--app-dir', appDir, '--seed', String(seed)], { input: text }).toString();
  return { dir, out };
}
const png = (dir, name) => fs.readFileSync(path.join(dir, name)).toString('base64');

// The browser's pointer moves to a point before it presses there: so does the script's.
const steps = `wait 1200
move 320 240
click 320 240
shot @DIR@/mode.png
move 335 310
click 335 310
shot @DIR@/stage.png
move 290 290
click 290 290
wait 700
shot @DIR@/board0.png
move 320 80
click 320 80
wait 5000
shot @DIR@/board1.png
state StageNo
key 27
move 20 20
shot @DIR@/esc.png
`;
// The game window seeds its generator with the clock: the ground tile differs from load to
// load, so each step is compared with the runs of a few seeds and the nearest counts.
const runs = [];
for (let seed = 0; seed < 12; seed++) runs.push(simulate(steps, seed).dir);
const titles = [];
for (let t = 0; t <= 1500; t += 150) {
  const { dir } = simulate(`wait ${t}\nshot @DIR@/title.png\n`, 0);
  titles.push(png(dir, 'title.png'));
}

const browser = await chromium.launch({
  executablePath: process.env.KORVANE_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  // (playwright gives every launch a fresh profile folder of its own)
});

async function open(width, height, init, address = base, clock = false, device = {}) {
  const context = await browser.newContext({ viewport: { width, height }, ...device });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  if (init) await page.addInitScript(init);
  await page.addInitScript(() => {
    window.__opened = [];
    window.open = (url, target, features) => { window.__opened.push([url, target, features]); return null; };
  });
  // The page's clock in the test's hand: it runs as usual until the test pauses it.
  if (clock) await page.clock.install();
  await page.goto(address);
  await page.waitForFunction(() => window.korvaneFirstFrameAt !== undefined, null, { timeout: 20000 });
  // The game's sheets come while the title shows, and input before them waits for them: the
  // scripts below act at set moments, so they start once the sheets are here.
  await page.waitForFunction(() => window.korvaneSheetsAt !== undefined, null, { timeout: 20000 });
  return { context, page };
}

// Holds the page's requests for `pattern` back until the function it resolves to is called.
async function holdBack(page, pattern) {
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route(pattern, async (route) => { await held; await route.continue(); });
  return release;
}

// Pixels of the canvas (at 1x, its own 640x480) that differ from a PNG.
async function differing(page, b64, rect = [0, 0, 640, 480]) {
  return page.evaluate(async ([data, [rx, ry, rw, rh]]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = 640; c.height = 480;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    const want = x.getImageData(rx, ry, rw, rh).data;
    const got = document.getElementById('screen').getContext('2d').getImageData(rx, ry, rw, rh).data;
    let n = 0;
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) n++;
    return n;
  }, [b64, rect]);
}
const share = [];
async function compare(page, candidates, what) {
  let best = Infinity;
  for (const c of candidates) best = Math.min(best, await differing(page, c));
  share.push(best);
  if (best > 64 && process.env.KORVANE_E2E_KEEP) {
    const shot = await page.evaluate(() => document.getElementById('screen').toDataURL().split(',')[1]);
    fs.writeFileSync(path.join(process.env.KORVANE_E2E_KEEP, what.replace(/\W+/g, '_') + '.png'),
      Buffer.from(shot, 'base64'));
  }
  // Text is drawn from glyphs the desktop's face made: a handful of pixels may differ.
  check(best <= 64, `${what}: ${best} of 307200 pixels differ from korvane-sim`);
}
async function click(page, x, y, k = 1, button = 'left') {
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return [b.left, b.top];
  });
  await page.mouse.click(r[0] + x * k + 0.5, r[1] + y * k + 0.5, { button });
}
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
// Waits until the canvas has not changed for half a second.
async function still(page) {
  const all = () => page.evaluate(() => Array.from(
    document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data).join());
  for (let last = await all(), i = 0; i < 40; i++) {
    await wait(500);
    const now = await all();
    if (now === last) return;
    last = now;
  }
}

// ---- the play-through at 1x ----
{
  const { context, page } = await open(800, 600);
  await compare(page, titles, 'the title');
  await wait(1200);
  await click(page, 320, 240);
  await wait(100);
  await compare(page, runs.map((d) => png(d, 'mode.png')), 'the mode menu');
  // The item under the pointer stays bold, now "≫" (the bold of the menu's items).
  await click(page, 335, 310);
  await wait(100);
  await compare(page, runs.map((d) => png(d, 'stage.png')), 'the stage menu in B mode');
  await click(page, 290, 290);
  await wait(1500);
  await compare(page, runs.map((d) => png(d, 'board0.png')), 'stage 0');
  await click(page, 320, 80);
  await wait(6000);
  await compare(page, runs.map((d) => png(d, 'board1.png')), 'stage 0 cleared, stage 1');
  await page.keyboard.press('Escape');
  await wait(200);
  await page.mouse.move(80 + 20.5, 60 + 20.5);
  await wait(100);
  await compare(page, runs.map((d) => png(d, 'esc.png')), 'Esc on the board');
  await context.close();
}

// ---- before its first picture the page fetches only what the title shows: the sheets and the
// glyphs come while it shows, and a click that comes before them waits for them ----
{
  // (no service worker: the test holds the package back on its way)
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, serviceWorkers: 'block' });
  const page = await context.newPage();
  const release = await holdBack(page, /\/sheets\.data/);
  await page.goto(base);
  await page.waitForFunction(() => window.korvanePagePictureAt !== undefined, null, { timeout: 20000 });
  await compare(page, titles, 'the title, the sheets held back');
  await wait(1200);
  await click(page, 320, 240);
  await wait(500);
  let mode = Infinity;
  for (const d of runs) mode = Math.min(mode, await differing(page, png(d, 'mode.png')));
  check(mode > 1000, `a click before the sheets: the title stays (${mode} pixels from the mode menu)`);
  const arrived = page.waitForResponse(/\/sheets\.data/);
  release();
  await arrived;
  await wait(1000);
  await compare(page, runs.map((d) => png(d, 'mode.png')), 'the click, once the sheets are here: the mode menu');
  await context.close();
}

// ---- the page shows the title's first picture before the program runs: exactly the pixels the
// program's first put writes, and a click made meanwhile waits for the program ----
{
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, serviceWorkers: 'block' });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.addInitScript(() => {
    // The canvas just before and just after the program's first put.
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      const first = this.canvas.id === 'screen' && window.korvanePagePictureAt !== undefined &&
        window.korvaneProgramFirstFrameAt === undefined && !window.__beforeProgram;
      if (first) window.__beforeProgram = this.getImageData(0, 0, 640, 480).data;
      put.apply(this, args);
      if (first) window.__afterProgram = this.getImageData(0, 0, 640, 480).data;
    };
  });
  const release = await holdBack(page, /\/korvane\.wasm/);
  await page.goto(base);
  await page.waitForFunction(() => window.korvanePagePictureAt !== undefined, null, { timeout: 20000 });
  await compare(page, titles, 'the title the page shows while the program is held back');
  // The page's own image, shown before its pixels went on the canvas, looks exactly as the canvas.
  const view = await page.evaluate(() => {
    const r = document.getElementById('view').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const seen = async (image) => {
    await page.evaluate((image) => {
      document.getElementById('early').style.display = image ? 'block' : 'none';
      document.getElementById('screen').style.visibility = image ? 'hidden' : '';
    }, image);
    return page.screenshot({ clip: view });
  };
  const [image, canvas] = [await seen(true), await seen(false)];
  check(image.equals(canvas), 'the title picture the page shows first: the same pixels on the screen as the canvas');
  await click(page, 320, 240);
  await wait(300);
  check(await page.evaluate(() => window.korvaneProgramFirstFrameAt === undefined &&
    getComputedStyle(document.getElementById('loading')).display === 'none'),
  'the title is up, the program not yet running, the loading bar gone');
  release();
  await page.waitForFunction(() => window.__afterProgram !== undefined, null, { timeout: 20000 });
  const [differ, order] = await page.evaluate(() => {
    const a = window.__beforeProgram, b = window.__afterProgram;
    let n = 0;
    for (let i = 0; i < a.length; i += 4)
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) n++;
    return [n, window.korvaneFirstFrameAt < window.korvaneProgramFirstFrameAt];
  });
  check(differ === 0 && order,
    `the program's first put over the page's picture: ${differ} of 307200 pixels change`);
  await page.waitForFunction(() => window.korvaneSheetsAt !== undefined, null, { timeout: 20000 });
  await wait(500);
  await compare(page, runs.map((d) => png(d, 'mode.png')), 'the click made before the program ran: the mode menu');
  await context.close();
}

// ---- the pointer mapping: the last screen pixel of the orb's cell at (6, 5) recolours it ----
for (const k of [1, 2, 3]) {
  // (the bar of controls needs 52 pixels beside the game)
  const { context, page } = await open(640 * k + 20, 480 * k + 120);
  await wait(1200);
  await click(page, 320, 240, k);
  await click(page, 335, 310, k);
  await click(page, 290, 290, k);
  await wait(800);
  await click(page, 320, 80, k);
  await wait(6000);
  await still(page);
  const cell = () => page.evaluate(() => Array.from(
    document.getElementById('screen').getContext('2d').getImageData(185 + 180, 105 + 150, 30, 30).data).join());
  const before = await cell();
  const last = (185 + 30 * 6 + 30) * k - 1, lastY = (105 + 30 * 5 + 30) * k - 1;
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return [b.left, b.top, b.width];
  });
  check(r[2] === 640 * k, `scale ${k}: the canvas is ${r[2]} pixels wide`);
  await page.mouse.click(r[0] + last + 0.5, r[1] + lastY + 0.5);
  await wait(300);
  check((await cell()) !== before, `scale ${k}: a click on the cell's last screen pixel recolours the orb`);
  await context.close();
}

// ---- the A mode runs with blocks appearing, and the cues are heard ----
{
  const { context, page } = await open(800, 600, () => {
    window.__cues = 0;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...a) { window.__cues++; return start.apply(this, a); };
  });
  await wait(1200);
  await click(page, 320, 240);
  await click(page, 160, 110);
  await wait(1000);
  const board = () => page.evaluate(() => Array.from(
    document.getElementById('screen').getContext('2d').getImageData(185, 105, 270, 270).data).join());
  const first = await board();
  await wait(15000);
  check((await board()) !== first, 'the A mode: blocks appear within 15 s');
  // The sounds' package came after the first picture, and the first click started the audio.
  const cues = await page.evaluate(() => window.__cues);
  check(cues > 0, `the A mode: ${cues} cues started`);
  // Idle means idle: the context sleeps soon after the last cue ends and is woken just ahead of
  // the next new block's tick, so that its cue starts within 20 ms of being asked for; none is
  // lost.
  const [stats, naps, readied] = await page.evaluate(() => [window.korvaneCueStats,
    window.korvaneAudioNaps || 0, window.korvaneAudioReadied || 0]);
  check(naps > 0 && readied > 0 && stats && stats.asked === stats.started && stats.late <= 20,
    `the A mode: the audio slept ${naps} times between cues and was woken ahead of ${readied} ` +
    `ticks; ${stats && stats.started} of ${stats && stats.asked} cues started, the latest ` +
    `${stats && stats.late.toFixed(1)} ms after it was asked for`);
  await context.close();
}

// ---- the name box: an endless game to its end on the page's clock, a name, "Yes" ----
// `?seed=` seeds the game as korvane-sim's --seed. With the clock paused the game's timers fire
// exactly at their deadlines, as the driver's `wait` fires them, so both play the same game: a
// strike 1050 ms after the start scores 8 with seed 23, then the board fills up.
{
  const name = ['Ab +&%z', '日本語の名前'];
  const { out } = simulate(`wait 1200
move 320 240
click 320 240
move 160 110
click 160 110
wait 1050
move 320 80
click 320 80
wait 400000
state Score Frame2.Visible
move 300 272
click 300 272
type ${name[0]}
type ${name[1]}
move 345 293
click 345 293
urls
`, 23, app);
  const lines = out.trim().split('\n');
  check(lines[0] === 'Score=8' && lines[1] === 'Frame2.Visible=1', `korvane-sim: ${lines.slice(0, 2).join(' ')}`);
  const want = lines[2];
  const { context, page } = await open(800, 600, null, `${testBase}?seed=23`, true);
  await page.clock.pauseAt(await page.evaluate(() => Date.now()) + 1000);
  await click(page, 320, 240);
  await click(page, 160, 110);
  await page.clock.runFor(1050);
  await click(page, 320, 80);
  await page.clock.runFor(400000);
  await click(page, 300, 272);
  await page.keyboard.type(name[0]);
  await page.keyboard.insertText(name[1]);
  await click(page, 345, 293);
  const opened = await page.evaluate(() => window.__opened);
  check(opened.length === 1 && opened[0][0] === want,
    `"Yes" opens ${JSON.stringify(opened.map((o) => o[0]))}, korvane-sim ${JSON.stringify(want)}`);
  check(opened.length === 1 && opened[0][1] === '_blank' && /(^|,)\s*noopener\s*(,|$)/.test(opened[0][2]),
    `in a new tab without a way back: ${JSON.stringify(opened.map((o) => o.slice(1)))}`);
  await context.close();
}

// ---- stage files that are not what they should be: as korvane-sim reads the same files ----
{
  const pick = `wait 1200
move 320 240
click 320 240
move 335 310
click 335 310
move 290 290
click 290 290
wait 700
shot @DIR@/empty.png
state BlockCount
click 320 240 2
move 305 262
shot @DIR@/exit.png
key 27
move 335 310
click 335 310
move 478 215
click 478 215
move 290 290
click 290 290
wait 700
shot @DIR@/long.png
state BlockCount
`;
  const { dir, out } = simulate(pick, 23, app);
  check(out === 'BlockCount=0\nBlockCount=8\n', `korvane-sim: an empty stage 0 has no blocks, an oversized stage 1 its own 8 (${out.trim().split('\n').join(' ')})`);
  const { context, page } = await open(800, 600, null, `${testBase}?seed=23`);
  await wait(1200);
  await click(page, 320, 240);
  await click(page, 335, 310);
  await click(page, 290, 290);
  await wait(1500);
  await compare(page, [png(dir, 'empty.png')], 'an empty stage file (stage 0)');
  // The right button's exit dialog, "Yes" under the pointer (the bold of the dialogs' items).
  await click(page, 320, 240, 1, 'right');
  await page.mouse.move(80 + 305.5, 60 + 262.5);
  await wait(100);
  await compare(page, [png(dir, 'exit.png')], 'the exit dialog, "Yes" under the pointer');
  await page.keyboard.press('Escape');
  await wait(200);
  await click(page, 335, 310);
  await click(page, 478, 215);
  await click(page, 290, 290);
  await wait(1500);
  await compare(page, [png(dir, 'long.png')], 'an oversized stage file (stage 1)');
  await context.close();
}

// ---- without WebAssembly: a plain message, not a blank page ----
{
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.addInitScript(() => { delete window.WebAssembly; });
  await page.goto(base);
  const text = await page.evaluate(() => document.getElementById('message').textContent);
  check(/WebAssembly/.test(text), `without WebAssembly the page says: "${text}"`);
  await context.close();
}

// ---- without audio: the game plays, silent ----
{
  const { context, page } = await open(800, 600, () => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  await wait(1200);
  await click(page, 320, 240);
  await wait(100);
  await compare(page, runs.map((d) => png(d, 'mode.png')), 'the mode menu without audio');
  await context.close();
}


// ---- every screen fits: phones, a tablet, a desktop window ----
// The game's pixels (the canvas, or on an upright phone the board's view and the strips above
// and below it) lie inside the viewport, no control covers them or leaves the screen, each is at
// least 44 CSS pixels, and a tap on the last device pixel of the orb's cell (4, 4) of stage 0
// recolours it.
const rectOf = (page, sel) => page.evaluate((q) => {
  const e = document.querySelector(q);
  if (!e || e.hidden || e.offsetParent === null) return null;
  const r = e.getBoundingClientRect();
  return { l: r.left, t: r.top, r: r.right, b: r.bottom };
}, sel);
const overlap = (a, b) => a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
async function gameRects(page) {
  const out = [];
  for (const sel of ['#view', '#strip-top', '#strip-bottom']) {
    const r = await rectOf(page, sel);
    if (r) out.push(r);
  }
  return out;
}
async function fits(page, what) {
  const [vw, vh] = await page.evaluate(() => [innerWidth, innerHeight]);
  const game = await gameRects(page);
  const inside = game.every((r) => r.l >= 0 && r.t >= 0 && r.r <= vw + 1e-6 && r.b <= vh + 1e-6);
  const ids = await page.evaluate(() => Array.from(document.querySelectorAll('#bar button'))
    .filter((b) => !b.hidden).map((b) => b.id));
  const problems = [];
  for (const id of ids) {
    const r = await rectOf(page, `#${id}`);
    if (r.r - r.l < 44 || r.b - r.t < 44) problems.push(`${id} is ${r.r - r.l}x${r.b - r.t}`);
    if (r.l < 0 || r.t < 0 || r.r > vw || r.b > vh) problems.push(`${id} leaves the screen`);
    if (game.some((g) => overlap(g, r))) problems.push(`${id} covers the game`);
  }
  check(inside && problems.length === 0,
    `${what}: the game inside ${vw}x${vh} (${game.map((r) => `${r.l},${r.t}-${r.r},${r.b}`).join(' ')}), ` +
    `controls ${ids.join(' ')} ${problems.join(', ') || 'clear of it'}`);
}
// A press at game pixel (x, y) (fractions allowed), by touch or by the mouse.
async function press(page, x, y, touch) {
  const [l, t, c] = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return [b.left, b.top, b.width / 640];
  });
  if (touch) await page.touchscreen.tap(l + x * c, t + y * c);
  else await page.mouse.click(l + x * c, t + y * c);
}
const devices = [
  ['a phone upright', 390, 844, { deviceScaleFactor: 3, hasTouch: true, isMobile: true }],
  ['a phone on its side', 844, 390, { deviceScaleFactor: 3, hasTouch: true, isMobile: true }],
  ['a tablet', 1024, 768, { deviceScaleFactor: 2, hasTouch: true, isMobile: true }],
  ['a desktop window', 1400, 1000, { deviceScaleFactor: 1 }],
];
for (const [what, w, h, device] of devices) {
  const touch = !!device.hasTouch;
  const { context, page } = await open(w, h, null, base, false, device);
  await wait(1300);
  await fits(page, `${what}, the title`);
  await press(page, 320.5, 240.5, touch);
  await press(page, 335.5, 310.5, touch);
  await wait(200);
  await fits(page, `${what}, the stage menu`);
  await press(page, 290.5, 290.5, touch);
  await wait(1500);
  await still(page);
  await fits(page, `${what}, stage 0`);
  const dpr = device.deviceScaleFactor;
  const c = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width / 640);
  if (w === 390) check(30 * c >= 30, `${what}: a cell is ${30 * c} CSS pixels`);
  if (w === 1024) check(c * dpr === 3, `${what}: ${c * dpr} device pixels per game pixel`);
  const cell = () => page.evaluate(() => Array.from(
    document.getElementById('screen').getContext('2d').getImageData(305, 225, 30, 30).data).join());
  const before = await cell();
  // The middle of the cell's last device pixel.
  const last = (p) => p + 30 - 0.5 / (c * dpr);
  await press(page, last(305), last(225), touch);
  await wait(300);
  check((await cell()) !== before, `${what}: a ${touch ? 'tap' : 'click'} on the cell's last device pixel recolours the orb`);
  await context.close();
}

// ---- by touch alone on an upright phone: stage 2 with Hint, Undo, Pause, Back ----
// The page's clock in the test's hand, so that korvane-sim's script plays the same game.
{
  const slide = [['down', 230, 330], ['move', 260, 330], ['move', 290, 330], ['move', 320, 330],
    ['move', 350, 330], ['move', 350, 300], ['move', 350, 270], ['move', 350, 240], ['up', 350, 240]];
  // What the page does, and what korvane-sim does for it (the controls are their keys).
  const steps = [['wait', 1200], ['tap', 320, 240], ['tap', 335, 310], ['tap', 478, 215],
    ['tap', 478, 215], ['tap', 290, 290], ['wait', 700],
    ['control', 'c-hint', 'key 104'], ['wait', 300], ['shot', 'the hint of stage 2, with its teaching line'],
    ...slide, ['wait', 100], ['control', 'c-undo', 'key 26'], ['shot', 'Undo takes the slide back'],
    ['control', 'c-pause', 'click 320 240 2'], ['shot', 'Pause: the exit dialog'],
    ['tap', 305, 230], ['shot', 'No: back to the board'],
    ['control', 'c-pause', 'click 320 240 2'], ['tap', 310, 294], ['wait', 700], ['shot', 'Reset: stage 2 again'],
    ...slide, ['tap', 320, 80], ['wait', 3000], ['shot', 'stage 2 cleared: stage 3'],
    ['control', 'c-back', 'key 27'], ['wait', 100], ['shot', 'Back: the stage menu']];
  let script = '', shots = 0;
  for (const [kind, a, b] of steps) {
    if (kind === 'wait') script += `wait ${a}\n`;
    else if (kind === 'tap') script += `click ${a} ${b}\n`;
    else if (kind === 'control') script += `${b}\n`;
    else if (kind === 'shot') script += `shot @DIR@/touch${shots++}.png\n`;
    else script += `${kind} ${a} ${b}\n`;
  }
  const { dir } = simulate(script, 5);
  const { context, page } = await open(390, 844, null, `${base}?seed=5`, true, devices[0][3]);
  await page.clock.pauseAt(await page.evaluate(() => Date.now()) + 1000);
  const cdp = await context.newCDPSession(page);
  const at = async (x, y) => {
    const [l, t, c] = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return [r.left, r.top, r.width / 640];
    });
    return { x: l + (x + 0.5) * c, y: t + (y + 0.5) * c };
  };
  const touchTypes = { down: 'touchStart', move: 'touchMove', up: 'touchEnd' };
  shots = 0;
  for (const [kind, a, b] of steps) {
    if (kind === 'wait') await page.clock.runFor(a);
    else if (kind === 'tap') { const p = await at(a, b); await page.touchscreen.tap(p.x, p.y); }
    else if (kind === 'control') { const r = await rectOf(page, `#${a}`);
      check(r !== null, `the ${a} control is there`);
      if (r) await page.touchscreen.tap((r.l + r.r) / 2, (r.t + r.b) / 2); }
    else if (kind === 'shot') await compare(page, [png(dir, `touch${shots++}.png`)], `by touch: ${a}`);
    else {
      const p = await at(a, b);
      await cdp.send('Input.dispatchTouchEvent', { type: touchTypes[kind],
        touchPoints: kind === 'up' ? [] : [{ x: p.x, y: p.y }] });
    }
  }
  await fits(page, 'an upright phone, back on the stage menu');
  await context.close();
}

// ---- the stage editor, by touch on an upright phone and by mouse on a desktop: opened with the
// Editor control, a stage of three blocks, an orb and an elbow made, checked, shared, saved (the
// bytes korvane-sim saves), found by Open after a reload, and its link played to its end; every
// step compared with korvane-sim's shots of the same input lines ----
{
  const palette = (code) => [55 + 45 * (code % 2), 120 + 40 * Math.floor(code / 2)];
  const button = (i) => [560, 119 + 36 * i];
  const cell = (x, y) => [200 + 30 * x, 120 + 30 * y];
  const GROUND = 0, RED = 1, ELBOW = 5, RED_ORB = 8, CHECK = 3, SAVE = 4, OPEN = 5, SHARE = 6;
  // Steps: ['wait', page ms, korvane-sim ms], ['tap', x, y], ['drag', points], ['control', id,
  // korvane-sim's line for it], ['shot', what, rectangle compared (all of it if none)].
  const toEditor = [['wait', 1200, 1200], ['tap', 320, 240], ['tap', 335, 310],
    ['control', 'c-editor', 'key 101'], ['shot', 'the Editor control opens the editor']];
  // (by mouse the Daily control first: the stage of the day, and Back)
  const daily = [['wait', 1200, 1200], ['tap', 320, 240], ['tap', 335, 310],
    ['control', 'c-daily', 'key 100'], ['wait', 1500, 700], ['shot', 'the Daily control plays the stage of the day'],
    ['control', 'c-back', 'key 27'], ['control', 'c-editor', 'key 101'], ['shot', 'the Editor control opens the editor']];
  const make = (first) => [...first,
    ['tap', ...palette(RED)], ['drag', [cell(3, 3), cell(4, 3), cell(5, 3)]], ['tap', ...cell(7, 7)],
    ['tap', ...palette(RED_ORB)], ['tap', ...cell(4, 4)], ['tap', ...palette(ELBOW)], ['tap', ...cell(0, 4)],
    ['tap', ...palette(GROUND)], ['tap', ...cell(7, 7)], ['tap', 320, 80], ['shot', 'a tap on a bulb lights it'],
    ['tap', 200, 80], ['shot', 'three blocks, an orb and an elbow, the first bulb lit'],
    ['tap', ...button(CHECK)], ['wait', 600, 100], ['shot', 'Check shows its strikes'],
    // (the message's second line is the link, the page's own address)
    ['tap', ...button(SHARE)], ['shot', 'Share shows the code', [0, 0, 640, 450]],
    ['tap', ...button(SAVE)], ['shot', 'Save', [0, 0, 640, 450]],
    ['control', 'c-back', 'key 27'], ['shot', 'Back: the stage menu']];
  const reopen = [['wait', 1200, 1200], ['tap', 320, 240], ['tap', 335, 310],
    ['control', 'c-editor', 'key 101'], ['tap', ...button(OPEN)], ['shot', 'a reload, then Open finds the saved stage']];
  const play = [['wait', 1500, 700], ['shot', 'its link plays the stage'], ['tap', 200, 80],
    ['wait', 6000, 5000], ['shot', 'the stage played to its end: the stage menu']];
  // korvane-sim's lines for the same steps: a mouse moves to a point before it presses there.
  const simLines = (steps, mouse) => {
    let text = '', shots = 0;
    const xy = ([x, y]) => `${x} ${y}`;
    for (const [kind, a, b] of steps) {
      if (kind === 'wait') text += `wait ${b}\n`;
      else if (kind === 'tap') text += `${mouse ? `move ${a} ${b}\n` : ''}click ${a} ${b}\n`;
      else if (kind === 'drag') text += `${mouse ? `move ${xy(a[0])}\n` : ''}down ${xy(a[0])}\n` +
        a.slice(1).map((p) => `move ${xy(p)}\n`).join('') + `up ${xy(a[a.length - 1])}\n`;
      else if (kind === 'control') text += `${b}\n`;
      else if (kind === 'shot') text += `shot @DIR@/editor${shots++}.png\n`;
    }
    return text;
  };
  for (const [what, w, h, device] of [['by touch on an upright phone', ...devices[0].slice(1)],
    ['by mouse on a desktop', ...devices[3].slice(1)]]) {
    const touch = !!device.hasTouch;
    // korvane-sim saves into a data folder of its own, and opens the stage again from there.
    const data = fs.mkdtempSync(path.join(tmp, 'data-'));
    const simRun = (steps, args = [], more = '') => {
      const dir = fs.mkdtempSync(path.join(tmp, 'sim-'));
      const out = execFileSync(sim, ['--app-dir', build, '--seed', '7', ...args], {
        input: simLines(steps, !touch).replace(/@DIR@/g, dir) + more,
        env: { ...process.env, XDG_DATA_HOME: data } }).toString();
      return { dir, out };
    };
    const made = simRun(make(touch ? toEditor : daily));
    const reopened = simRun(reopen, [], 'state editor.Code\n');
    const code = (/editor\.Code=(\S+)/.exec(reopened.out) || [])[1];
    const played = simRun(play, ['--stage', code]);
    const simSaved = fs.readFileSync(path.join(data, 'korvane', 'stages', 'stage-0001.stg'));

    const { context, page } = await open(w, h, touch ? () => {
      // A browser that refuses the clipboard: Share shows the code and the link all the same.
      if (navigator.clipboard) navigator.clipboard.writeText = () => Promise.reject(new Error('refused'));
    } : null, `${base}?seed=7`, false, device);
    if (!touch) await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const run = async (pg, steps, dir) => {
      const cdp = touch ? await context.newCDPSession(pg) : null;
      const at = async ([x, y]) => {
        const [l, t, c] = await pg.evaluate(() => {
          const r = document.getElementById('screen').getBoundingClientRect();
          return [r.left, r.top, r.width / 640];
        });
        return { x: l + (x + 0.5) * c, y: t + (y + 0.5) * c };
      };
      const tap = async (p) => { if (touch) await pg.touchscreen.tap(p.x, p.y); else await pg.mouse.click(p.x, p.y); };
      let shots = 0;
      for (const [kind, a, b] of steps) {
        if (kind === 'wait') await wait(a);
        else if (kind === 'tap') await tap(await at([a, b]));
        else if (kind === 'drag') {
          const points = [];
          for (const q of a) points.push(await at(q));
          if (touch) {
            await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [points[0]] });
            for (const p of points.slice(1))
              await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [p] });
            await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
          } else {
            await pg.mouse.move(points[0].x, points[0].y);
            await pg.mouse.down();
            for (const p of points.slice(1)) await pg.mouse.move(p.x, p.y);
            await pg.mouse.up();
          }
        } else if (kind === 'control') {
          const r = await rectOf(pg, `#${a}`);
          check(r !== null, `${what}: the ${a} control is there`);
          if (r) await tap({ x: (r.l + r.r) / 2, y: (r.t + r.b) / 2 });
          await wait(100);
        } else if (kind === 'shot') {
          await wait(100);
          const want = png(dir, `editor${shots++}.png`);
          if (b) {
            const n = await differing(pg, want, b);
            check(n <= 64, `${what}: ${a}: ${n} pixels differ from korvane-sim`);
          } else {
            await compare(pg, [want], `${what}: ${a}`);
          }
        }
      }
    };
    await run(page, make(touch ? toEditor : daily), made.dir);
    if (touch) {
      // At 390x844 the editor is shown whole, not the board's view.
      const view = await page.evaluate(() => window.korvaneView);
      check(view.ox === 0 && view.oy === 0 && !view.strips, `${what}: the editor is shown whole`);
    } else {
      const copied = await page.evaluate(() => navigator.clipboard.readText()).catch((e) => `(${e.message})`);
      check(copied === `${base}?s=${code}`, `${what}: Share copies ${JSON.stringify(copied)}, the link`);
    }
    const kept = await page.evaluate(() => localStorage.getItem('korvane.stages/stage-0001.stg'));
    const bytes = Buffer.from(kept || '', 'base64');
    check(bytes.equals(simSaved), `${what}: the saved stage is the ${bytes.length} bytes korvane-sim saves`);
    await page.reload();
    await page.waitForFunction(() => window.korvaneSheetsAt !== undefined, null, { timeout: 20000 });
    await run(page, reopen, reopened.dir);
    await fits(page, `${what}, the editor`);
    // The link in a new page (with the seed the driver plays with): the stage at once, to its end.
    const linked = await context.newPage();
    await linked.goto(`${base}?s=${code}&seed=7`);
    await linked.waitForFunction(() => window.korvaneSheetsAt !== undefined, null, { timeout: 20000 });
    await run(linked, play, played.dir);
    await context.close();
  }

  // Where the browser's storage is full, Save says so and the editor goes on.
  const { dir } = simulate(simLines([...toEditor, ['tap', ...button(SAVE)], ['shot', 'Save'],
    ['control', 'c-back', 'key 27'], ['shot', 'Back']], true), 7);
  const { context, page } = await open(800, 600, () => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (String(key).startsWith('korvane.stages/')) throw new DOMException('full', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };
  });
  await wait(1200);
  for (const [x, y] of [[320, 240], [335, 310]]) await click(page, x, y);
  await page.click('#c-editor');
  await click(page, ...button(SAVE));
  await wait(100);
  const board = await differing(page, png(dir, 'editor1.png'), [0, 0, 640, 426]);
  const line = await differing(page, png(dir, 'editor1.png'), [0, 426, 640, 24]);
  const stages = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('korvane.stages/')).length);
  check(board <= 64 && line > 100 && stages === 0,
    `storage full: Save keeps nothing (${stages} stages kept) and says so (its line ${line} pixels from "Saved as")`);
  await page.click('#c-back');
  await wait(100);
  await compare(page, [png(dir, 'editor2.png')], 'storage full: Back to the stage menu');
  await context.close();
}

// ---- it remembers: the stage reached across a reload; a kept value that is not the game's is
// nothing kept; ?stage=N opens the stage menu at stage N ----
{
  // korvane-sim's stage menu at stages 2 and 3 (the number, where the pointer's place does not
  // matter).
  const { dir } = simulate(`wait 1200
click 320 240
click 335 310
click 478 215
click 478 215
shot @DIR@/stage2.png
click 478 215
shot @DIR@/stage3.png
`, 0);
  const number = [270, 170, 100, 45];
  const stageMenuShows = async (page, b64, what) => {
    const n = await differing(page, b64, number);
    check(n === 0, `${what}: the stage number is ${n === 0 ? 'the same' : `not the same (${n} pixels)`} as korvane-sim's`);
  };
  // ?stage=2, Start, stage 2 cleared by its recorded solution: stage 3 is reached.
  const { context, page } = await open(800, 600, null, `${base}?stage=2`);
  await stageMenuShows(page, png(dir, 'stage2.png'), '?stage=2 opens the stage menu at once');
  await click(page, 290, 290);
  await wait(1200);
  const slide = async () => {
    await page.mouse.move(80 + 230.5, 60 + 330.5);
    await page.mouse.down();
    for (const [x, y] of [[260, 330], [290, 330], [320, 330], [350, 330], [350, 300], [350, 270], [350, 240]])
      await page.mouse.move(80 + x + 0.5, 60 + y + 0.5);
    await page.mouse.up();
    await wait(300);
  };
  // Ctrl+Z takes the slide back, as on the desktop.
  const board = () => page.evaluate(() => Array.from(
    document.getElementById('screen').getContext('2d').getImageData(185, 105, 270, 270).data).join());
  const before = await board();
  await slide();
  const slid = await board();
  await page.keyboard.press('Control+z');
  await wait(300);
  check(slid !== before && (await board()) === before, 'Ctrl+Z takes a slide back');
  await slide();
  await click(page, 320, 80);
  await wait(3000);
  await page.goto(base);
  await page.waitForFunction(() => window.korvaneSheetsAt !== undefined, null, { timeout: 20000 });
  await wait(1200);
  await click(page, 320, 240);
  await click(page, 335, 310);
  await wait(100);
  await stageMenuShows(page, png(dir, 'stage3.png'), 'stage 3 reached, a reload: the stage menu');
  await context.close();
  for (const [what, value] of [['garbage', 'stage=3\nsound=off\n\u0000garbage'],
    ['1 MB', 'stage=3\nsound=off\n' + '#'.repeat(1 << 20)]]) {
    const { context, page } = await open(800, 600,
      `try { localStorage.setItem('korvane.keep', ${JSON.stringify(value)}); } catch (e) {}`);
    await wait(1200);
    await click(page, 320, 240);
    await click(page, 335, 310);
    await wait(100);
    const sound = await page.evaluate(() => document.getElementById('c-sound').getAttribute('aria-pressed'));
    const n = await differing(page, png(runs[0], 'stage.png'));
    check(n <= 64 && sound === 'true', `a kept value of ${what}: the game starts as new (stage menu ${n} pixels off, sound ${sound === 'true' ? 'on' : 'off'})`);
    await context.close();
  }
}

// ---- the ranking from the page: served by korvane-ranking --web, "Yes" goes to that server ----
const rankingServer = path.join(build, 'korvane-ranking');
if (fs.existsSync(rankingServer)) {
  const server = spawn(rankingServer, ['--db', path.join(tmp, 'ranking.sqlite'), '--listen',
    '127.0.0.1:0', '--config', path.join(source, 'ranking.cfg'), '--web', web, '--rate-limit', '0'],
  { stdio: ['ignore', 'pipe', 'ignore'] });
  const origin = await new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (d) => {
      said += d;
      const m = /address = (http:\/\/[^/\s]+)\//.exec(said);
      if (m) resolve(m[1]);
    });
    server.on('exit', () => reject(new Error('korvane-ranking ended')));
  });
  const { context, page } = await open(800, 600, null, `${origin}/?seed=23`, true);
  // The page asks the server for its ranking once the first picture is on the screen.
  await page.waitForFunction(() => !document.getElementById('c-ranking').hidden, null, { timeout: 5000 })
    .catch(() => {});
  await page.clock.pauseAt(await page.evaluate(() => Date.now()) + 1000);
  await page.click('#c-ranking').catch(() => {});
  await click(page, 320, 240);
  await click(page, 160, 110);
  await page.clock.runFor(1050);
  await click(page, 320, 80);
  await page.clock.runFor(400000);
  await click(page, 300, 272);
  await page.keyboard.type('Web Player');
  await click(page, 345, 293);
  const opened = await page.evaluate(() => window.__opened.map((o) => o[0]));
  check(opened[0] === `${origin}/ranking`, `the Ranking control opens ${JSON.stringify(opened[0])}`);
  // The new tab's visit, made here: the entry is stored, and in the server's table.
  const sent = opened[1] || '';
  const status = await new Promise((r) => http.get(sent, (res) => { res.resume(); r(res.statusCode); })
    .on('error', () => r(0)));
  const table = await (await fetch(`${origin}/ranking.json`)).text();
  check(sent.startsWith(`${origin}/ranking?`) && status === 303 && /Web Player/.test(table) && /\b8\b/.test(table),
    `"Yes" sends ${JSON.stringify(sent)} to the server that sent the page (${status}); its table: ${table.slice(0, 160)}`);
  await context.close();
  server.kill();
} else {
  console.log('skipped: the ranking from the page (no korvane-ranking in the build)');
}

// ---- installable and offline: after one visit the game starts without the network, and a
// new build replaces the kept one at the next visit ----
{
  const offlineWeb = path.join(tmp, 'offline');
  fs.cpSync(web, offlineWeb, { recursive: true });
  const address = await serve(offlineWeb);
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  const loaded = async () => page.waitForFunction(() => window.korvaneSheetsAt !== undefined, null, { timeout: 20000 });
  await page.goto(address);
  await loaded();
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const m = await (await fetch(link.href)).json();
    return m.icons.map((i) => i.sizes).join(' ');
  });
  const icons = await page.evaluate(async () => Promise.all(['favicon.ico', 'icon-192.png', 'icon-512.png']
    .map(async (f) => (await fetch(f)).status)));
  check(manifest === '192x192 512x512' && icons.join() === '200,200,200',
    `the manifest names icons of ${manifest}; the favicon and the icons answer ${icons.join(' ')}`);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.setOffline(true);
  await page.reload();
  await loaded();
  await wait(1300);
  await compare(page, titles, 'offline: the title');
  await click(page, 320, 240);
  await click(page, 335, 310);
  await click(page, 290, 290);
  await wait(1500);
  await compare(page, runs.map((d) => png(d, 'board0.png')), 'offline: stage 0');
  // A new build: another build name in the page and the worker.
  await context.setOffline(false);
  const old = await page.evaluate(() => window.korvaneFile(''));
  for (const f of ['index.html', 'sw.js'])
    fs.writeFileSync(path.join(offlineWeb, f),
      fs.readFileSync(path.join(offlineWeb, f), 'utf8').replaceAll(old.slice(3), 'next-build'));
  await page.reload();
  await loaded();
  const now = await page.evaluate(() => window.korvaneFile(''));
  // The new build's worker takes over once it has kept the new files.
  let kept = '';
  for (let i = 0; i < 100 && kept !== 'korvane-next-build'; i++) {
    if (i) await wait(200);
    kept = await page.evaluate(async () => (await caches.keys()).join());
  }
  check(now === '?v=next-build' && kept === 'korvane-next-build',
    `after a new build the next load runs it (${now}), and only its files are kept (${kept})`);
  await context.close();
}

await browser.close();
for (const server of servers) server.close();
console.log(`text-label pixels differing per screen: ${share.join(' ')}`);
fs.rmSync(tmp, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
