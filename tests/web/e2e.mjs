// The browser game end to end in headless Chromium: load build-web/ from a local server, play
// through the menus and the first stage, and compare the canvas with korvane-sim's shots of the
// same script. Usage: node e2e.mjs SOURCE_DIR BUILD_DIR (BUILD_DIR holds korvane-sim).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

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
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.ttf': 'font/ttf' };
const servers = [];
async function serve(root) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  servers.push(server);
  return `http://127.0.0.1:${server.address().port}/`;
}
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
  `${web}/.cmake/glyphs.bin@/font/glyphs.bin`, '--js-output=data.js'],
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

async function open(width, height, init, address = base, clock = false) {
  const context = await browser.newContext({ viewport: { width, height } });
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
  return { context, page };
}

// Pixels of the canvas (at 1x, its own 640x480) that differ from a PNG.
async function differing(page, b64) {
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = 640; c.height = 480;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    const want = x.getImageData(0, 0, 640, 480).data;
    const got = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
    let n = 0;
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) n++;
    return n;
  }, b64);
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

// ---- the pointer mapping: the last screen pixel of the orb's cell at (6, 5) recolours it ----
for (const k of [1, 2, 3]) {
  const { context, page } = await open(640 * k + 20, 480 * k + 20);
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

await browser.close();
for (const server of servers) server.close();
console.log(`text-label pixels differing per screen: ${share.join(' ')}`);
fs.rmSync(tmp, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
