// node tools/web-budget.mjs [--bytes | --first] [--old OLD_BUILD_WEB] [BUILD_WEB]: what the browser game
// costs. Prints the size as served (the gzip twin where there is one, as korvane-ranking --web
// sends it to every browser; beside it the brotli twin's, which it sends where brotli is taken,
// over HTTPS) of each file fetched before the first picture and after it, and exits with status
// 1 when those before the first picture pass the budget of 600 KB as gzip. Unless --bytes: the
// time from navigation to the first picture (median of 10 loads in headless Chromium on
// loopback, and with --old the same for an older build, loaded turn about in the same run, and
// the ratio), and the tab's CPU share over 30 s on an empty page, the still mode menu, a still
// stage board and the running endless game with no input, with its sound and muted (M), and a
// bare page that wakes and puts a few pixels as often as that game wakes (the browser's own cost
// of so many wake-ups and frames), each in a browser started for it: the renderer's and the
// audio service's processes together from /proc (and each apart), and what the page did each
// second (timer wake-ups, rectangles put on the canvas and their pixels, cues started, the share
// of the time its AudioContext ran). With --old the old build's still board and endless game are
// measured beside the new ones; --first stops after the first picture's times (and prints the
// program's own first put); --tasks adds Chromium's own main-thread task time (read over the
// DevTools protocol while it measures); --windows N measures N windows of 30 s one after the
// other in each browser and prints each and their median (the browser does its own housekeeping
// now and then, on an empty page too: a V8 memory reducer's collections about 30 s after a load,
// and again later, which fall in one window and not in the next).
// Needs tests/web/install.sh once (playwright-core).
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import url from 'node:url';

import { serveFolder } from '../tests/web/static-server.mjs';

const here = path.dirname(url.fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const bytesOnly = args.includes('--bytes');
const firstOnly = args.includes('--first');
const tasks = args.includes('--tasks');
const windowsAt = args.indexOf('--windows');
const WINDOWS = windowsAt >= 0 ? Math.max(1, Number(args[windowsAt + 1]) || 1) : 1;
const oldAt = args.indexOf('--old');
const old = oldAt >= 0 ? path.resolve(args[oldAt + 1]) : null;
const rest = args.filter((a, i) => a !== '--bytes' && a !== '--first' && a !== '--tasks' &&
  ![oldAt, oldAt + 1, windowsAt, windowsAt + 1].includes(i));
const web = path.resolve(rest[0] || path.join(here, '..', 'build-web'));
const BUDGET = 600e3;

// The bytes a file costs as served: the first twin of `suffixes` that scripts/web wrote, else
// the file itself (a browser that takes brotli also takes gzip).
function served(dir, f, suffixes = ['.gz']) {
  const twin = suffixes.map((s) => path.join(dir, f + s)).find((t) => fs.existsSync(t));
  return fs.statSync(twin || path.join(dir, f)).size;
}
const BR = ['.br', '.gz'];
const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
const FIRST = ['index.html', 'data.js', 'korvane.js', 'korvane.wasm', 'korvane.data',
  'picTitle0.webp', 'picTitle1.webp'];
console.log('before the first picture (as served, gzip where it has a twin; brotli beside it):');
let total = 0, totalBr = 0;
for (const f of FIRST) {
  total += served(web, f);
  totalBr += served(web, f, BR);
  console.log(`  ${f.padEnd(15)} ${kb(served(web, f)).padStart(8)}  br ${kb(served(web, f, BR))}`);
}
const within = total <= BUDGET;
console.log(`  total           ${kb(total)} (${total} bytes; the budget is 600 KB: ` +
  `${within ? 'within' : 'OVER'}); br ${kb(totalBr)} (${totalBr} bytes)`);
console.log('after it, while the title shows: ' +
  ['sheets.js', 'sheets.data', 'oto.js', 'oto.data']
    .map((f) => `${f} ${kb(served(web, f))} (br ${kb(served(web, f, BR))})`).join(', ') +
  `; name-face.woff2 ${kb(served(web, 'name-face.woff2'))} (only once the name box is used)`);
if (!within) process.exitCode = 1;
if (bytesOnly) process.exit();

const require = createRequire(path.join(here, '..', 'tests', 'web', 'package.json'));
const { chromium } = require('playwright-core');
const servers = [];
// Beside the game: an empty page, and a bare page that wakes every `?ms=` milliseconds and puts
// 30 by 30 pixels on a 640 by 480 canvas each time (the browser's own cost of a page that wakes
// and changes its picture as often as the game does).
const ticks = `<!doctype html><title>ticks</title><body style="margin:0;background:#000">
<canvas id="c" width="640" height="480" style="position:absolute;left:80px;top:60px"></canvas>
<script>
  const ms = Number(new URLSearchParams(location.search).get('ms')) || 1000;
  const c = document.getElementById('c').getContext('2d');
  c.fillRect(0, 0, 640, 480);
  const square = c.createImageData(30, 30);
  let n = 0;
  const tick = () => {
    n++;
    square.data.fill(n * 37 % 256);
    c.putImageData(square, n * 31 % 610, n * 17 % 450);
    setTimeout(tick, ms);
  };
  setTimeout(tick, ms);
</script>`;
const serve = (root) =>
  serveFolder(root, servers, { '/empty.html': '<!doctype html><title>empty</title>', '/ticks.html': ticks });
const base = await serve(web);
const oldBase = old ? await serve(old) : null;
const launch = () => chromium.launch({
  executablePath: process.env.KORVANE_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
let browser = await launch();

// CPU seconds so far of the browser's renderers and of its audio service, from /proc.
function chromiumCpu(root) {
  const hz = 100;  // USER_HZ on Linux
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(Number(pid), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
    } catch (e) { /* gone */ }
  }
  const total = { renderer: 0, audio: 0 };
  for (const [pid, p] of children) {
    let up = p.ppid;
    while (up && up !== root && children.has(up)) up = children.get(up).ppid;
    if (up !== root) continue;
    let cmd = '';
    try { cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch (e) { continue; }
    if (/--type=renderer/.test(cmd)) total.renderer += p.ticks / hz;
    else if (/audio\.mojom\.AudioService/.test(cmd)) total.audio += p.ticks / hz;
  }
  return total;
}

async function firstPicture(at) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(at);
  await page.waitForFunction(() => window.korvaneFirstFrameAt !== undefined, null, { timeout: 30000 });
  const t = await page.evaluate(() => window.korvaneFirstFrameAt);
  // The program's own first put (the same pixels where the page showed the title first; an
  // older page may set no time for it).
  await page.waitForFunction(() => window.korvaneProgramFirstFrameAt !== undefined, null,
    { timeout: at === base ? 30000 : 3000 }).catch(() => {});
  programFirsts.push(await page.evaluate(() => window.korvaneProgramFirstFrameAt ?? NaN));
  await context.close();
  return t;
}
const programFirsts = [];
// Turn about, so that the machine's load falls on both alike.
const firsts = [], oldFirsts = [];
for (let i = 0; i < 10; i++) {
  firsts.push(await firstPicture(base));
  if (oldBase) oldFirsts.push(await firstPicture(oldBase));
}
// The median of any number of figures.
const median = (a) => {
  const s = [...a].sort((x, y) => x - y), h = s.length >> 1;
  return s.length % 2 ? s[h] : (s[h - 1] + s[h]) / 2;
};
const list = (a) => [...a].sort((x, y) => x - y).map((t) => t.toFixed(0)).join(' ');
console.log(`first picture after navigation: median ${median(firsts).toFixed(0)} ms (${list(firsts)})`);
const programOwn = programFirsts.filter((t, i) => !oldBase || i % 2 === 0);
console.log(`  the program's own first put: median ${median(programOwn).toFixed(0)} ms (${list(programOwn)})`);
const oldProgramOwn = programFirsts.filter((t, i) => oldBase && i % 2 === 1 && !Number.isNaN(t));
if (oldProgramOwn.length === 10)
  console.log(`  the old page's program's own first put: median ${median(oldProgramOwn).toFixed(0)} ms`);
if (oldBase) {
  console.log(`  the old page in the same run: median ${median(oldFirsts).toFixed(0)} ms (${list(oldFirsts)})`);
  console.log(`  ratio ${(median(firsts) / median(oldFirsts) * 100).toFixed(0)} % (the budget: at most 60 %)`);
}
if (firstOnly) {
  await browser.close();
  for (const server of servers) server.close();
  process.exit();
}

const wait = (ms) => new Promise((r) => setTimeout(r, ms));
// Counts what the page does, from before its own scripts run: timer callbacks, rectangles put on
// a canvas and their pixels, cues started, and how long an AudioContext ran.
function countWork() {
  const n = window.__work = { wakes: 0, puts: 0, pixels: 0, cues: 0, audioMs: 0, runningSince: null };
  const setTimeout0 = window.setTimeout;
  window.setTimeout = function (f, ...rest) {
    return setTimeout0.call(window, typeof f !== 'function' ? f : function (...a) {
      n.wakes++;
      return f.apply(this, a);
    }, ...rest);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, dx, dy, w, h) {
    n.puts++;
    n.pixels += w === undefined ? image.width * image.height : w * h;
    return put.apply(this, arguments);
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function () { n.cues++; return start.apply(this, arguments); };
  const AC = window.AudioContext;
  if (!AC) return;
  window.AudioContext = class extends AC {
    constructor(...a) {
      super(...a);
      const change = () => {
        const now = performance.now();
        if (n.runningSince !== null) n.audioMs += now - n.runningSince;
        n.runningSince = this.state === 'running' ? now : null;
      };
      this.addEventListener('statechange', change);
      change();
    }
  };
}
const SECONDS = 30;
// Each measure has a browser of its own, started for it: the renderers of the pages before
// (the spare one, a worker's) would count too.
async function cpu(what, setup, at = base) {
  await browser.close();
  browser = await launch();
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  await context.addInitScript(countWork);
  const page = await context.newPage();
  await page.goto(at);
  if (setup) {
    await page.waitForFunction(() => window.korvaneFirstFrameAt !== undefined);
    const click = (x, y) => page.mouse.click(80 + x + 0.5, 60 + y + 0.5);
    await setup(click, page);
    await page.mouse.move(80 + 20.5, 60 + 20.5);
  }
  // The browser has just started: a page without a setup waits about as long as the game's do.
  await wait(setup ? 2000 : 6000);
  let task = async () => 0;
  if (tasks) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    task = async () => (await cdp.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
  }
  const work = () => page.evaluate(() => {
    const n = window.__work;
    const ran = n.audioMs + (n.runningSince !== null ? performance.now() - n.runningSince : 0);
    const late = window.korvaneCueStats ? window.korvaneCueStats.late : 0;
    return { wakes: n.wakes, puts: n.puts, pixels: n.pixels, cues: n.cues, audioMs: ran, late,
      naps: window.korvaneAudioNaps || 0, readied: window.korvaneAudioReadied || 0 };
  });
  const root = process.pid;  // the browser is this process's child
  const w0 = await work(), t0 = await task(), c0 = chromiumCpu(root);
  const shares = [];
  let c1 = c0;
  for (let i = 0; i < WINDOWS; i++) {
    const from = c1;
    await wait(SECONDS * 1000);
    c1 = chromiumCpu(root);
    shares.push({ renderer: (c1.renderer - from.renderer) / SECONDS * 100, audio: (c1.audio - from.audio) / SECONDS * 100 });
  }
  const span = SECONDS * WINDOWS;
  const share = (await task() - t0) / span * 100;
  const w1 = await work();
  const both = shares.map((x) => x.renderer + x.audio);
  const procs = median(both);
  const per = (k) => ((w1[k] - w0[k]) / span).toFixed(2);
  const puts = w1.puts - w0.puts;
  const one = shares[0];
  console.log(`CPU, ${what}: renderer and audio ${procs.toFixed(2)} % of a core (/proc; ` +
    (WINDOWS > 1 ? `the median of ${WINDOWS} windows of 30 s: ${both.map((x) => x.toFixed(2)).join(' ')}` :
      `${one.renderer.toFixed(2)} + ${one.audio.toFixed(2)}`) + ')' +
    (tasks ? `, main-thread tasks ${share.toFixed(2)} %` : ''));
  if (WINDOWS > 1) {
    const all = (k) => (c1[k] - c0[k]) / span * 100;
    console.log(`  over the ${span} s: ${(all('renderer') + all('audio')).toFixed(2)} % ` +
      `(${all('renderer').toFixed(2)} + ${all('audio').toFixed(2)})`);
  }
  if (setup) {
    console.log(`  each second: ${per('wakes')} timer wake-ups, ${per('puts')} puts of ` +
      `${puts ? ((w1.pixels - w0.pixels) / puts).toFixed(0) : 0} pixels on average, ${per('cues')} cues; ` +
      `the audio ran ${((w1.audioMs - w0.audioMs) / span / 10).toFixed(0)} % of the time, slept ` +
      `${w1.naps - w0.naps} times, was woken ahead of ${w1.readied - w0.readied} ticks, and a cue ` +
      `waited at most ${w1.late.toFixed(0)} ms for it to wake`);
  }
  lastWakes = (w1.wakes - w0.wakes) / span;
  await context.close();
  return procs;
}
let lastWakes = 0;
const stillBoard = async (click) => {
  await wait(1200); await click(320, 240); await click(335, 310); await click(290, 290); await wait(1500);
};
const endless = async (click) => { await wait(1200); await click(320, 240); await click(160, 110); await wait(500); };
const above = (x, floor) => `${(x - floor).toFixed(2)} % of a core`;
// The browser's own floor first: a page with nothing on it.
const floor = await cpu('an empty page (the browser\'s floor)', null, base + 'empty.html');
await cpu('the still mode menu', async (click) => { await wait(1200); await click(320, 240); });
const still = await cpu('a still stage board (B mode, stage 0)', stillBoard);
const oldStill = oldBase && await cpu('the old build\'s still stage board', stillBoard, oldBase);
const game = await cpu('the endless game (A mode), no input', endless);
const gameWakes = lastWakes;
const oldGame = oldBase && await cpu('the old build\'s endless game, no input', endless, oldBase);
const muted = await cpu('the endless game muted (M), no input', async (click, page) => {
  await endless(click); await page.keyboard.press('m');
});
const every = Math.round(1000 / Math.max(gameWakes, 0.1));
const bare = await cpu(`a bare page waking every ${every} ms to put 30x30 pixels (as often as the endless game wakes)`,
  null, base + 'ticks.html?ms=' + every);
console.log(`above the empty page: a still stage board ${above(still, floor)}` +
  (oldBase ? ` (the old build ${above(oldStill, floor)})` : '') +
  `; the endless game ${above(game, floor)}` + (oldBase ? ` (the old build ${above(oldGame, floor)})` : '') +
  `, muted ${above(muted, floor)}; the bare page waking as often ${above(bare, floor)}`);
await browser.close();
for (const server of servers) server.close();
