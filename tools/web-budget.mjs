// node tools/web-budget.mjs [BUILD_WEB]: what the browser game costs. Prints the gzip size of
// each file fetched before the first picture and after it, the time from navigation to the
// first picture (median of 10 loads in headless Chromium on loopback), and the tab's CPU share
// on the still mode menu, a still stage board and the running endless game, over 30 s: the
// renderer's and the audio service's processes together from /proc, and Chromium's own
// main-thread task time. Needs tests/web/install.sh once (playwright-core).
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import url from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(url.fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', 'tests', 'web', 'package.json'));
const { chromium } = require('playwright-core');
const web = path.resolve(process.argv[2] || path.join(here, '..', 'build-web'));

const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(web, f)), { level: 9 }).length;
const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
console.log('before the first picture (gzip -9):');
let total = 0;
for (const f of ['index.html', 'data.js', 'korvane.js', 'korvane.wasm', 'korvane.data']) {
  total += gz(f);
  console.log(`  ${f.padEnd(14)} ${kb(gz(f))}`);
}
const glyphs = path.join(web, '.cmake', 'glyphs.bin');
if (fs.existsSync(glyphs))
  console.log(`    of which the glyph atlas (the fixed texts' font) ${kb(zlib.gzipSync(fs.readFileSync(glyphs), { level: 9 }).length)}`);
console.log(`  total          ${kb(total)} (${(total / 1e6).toFixed(2)} MB; the budget is 600 KB: ` +
  `${total <= 600e3 ? 'within' : 'over'})`);
console.log('after it: ' + ['oto.js', 'oto.data'].map((f) => `${f} ${kb(gz(f))}`).join(', ') +
  `; name-face.woff2 ${kb(fs.statSync(path.join(web, 'name-face.woff2')).size)} (only once the name box is used)`);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const name = new URL(req.url, 'http://x').pathname;
  const file = path.join(web, path.normalize(name === '/' ? '/index.html' : name));
  if (!file.startsWith(web) || !fs.existsSync(file)) { res.writeHead(404).end(); return; }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.KORVANE_CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

// CPU seconds so far of the browser's renderers and its audio service, from /proc.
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
  let total = 0;
  for (const [pid, p] of children) {
    let up = p.ppid;
    while (up && up !== root && children.has(up)) up = children.get(up).ppid;
    if (up !== root) continue;
    let cmd = '';
    try { cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch (e) { continue; }
    if (/--type=renderer/.test(cmd) || /audio\.mojom\.AudioService/.test(cmd)) total += p.ticks / hz;
  }
  return total;
}

const firsts = [];
for (let i = 0; i < 10; i++) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => window.korvaneFirstFrameAt !== undefined, null, { timeout: 30000 });
  firsts.push(await page.evaluate(() => window.korvaneFirstFrameAt));
  await context.close();
}
firsts.sort((a, b) => a - b);
console.log(`first picture after navigation: median ${((firsts[4] + firsts[5]) / 2).toFixed(0)} ms ` +
  `(${firsts.map((t) => t.toFixed(0)).join(' ')})`);

const wait = (ms) => new Promise((r) => setTimeout(r, ms));
async function cpu(what, setup) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => window.korvaneFirstFrameAt !== undefined);
  const click = (x, y) => page.mouse.click(80 + x + 0.5, 60 + y + 0.5);
  await setup(click);
  await page.mouse.move(80 + 20.5, 60 + 20.5);
  await wait(2000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const root = process.pid;  // the browser is this process's child
  const t0 = await task(), c0 = root ? chromiumCpu(root) : 0;
  await wait(30000);
  const share = (await task() - t0) / 30 * 100;
  const procs = root ? (chromiumCpu(root) - c0) / 30 * 100 : NaN;
  console.log(`CPU, ${what}: renderer and audio ${procs.toFixed(2)} % of a core (/proc), ` +
    `main-thread tasks ${share.toFixed(2)} %`);
  await context.close();
}
await cpu('the still mode menu', async (click) => { await wait(1200); await click(320, 240); });
await cpu('a still stage board (B mode, stage 0)', async (click) => {
  await wait(1200); await click(320, 240); await click(335, 310); await click(290, 290); await wait(1500);
});
await cpu('the endless game (A mode)', async (click) => {
  await wait(1200); await click(320, 240); await click(160, 110); await wait(500);
});
await browser.close();
server.close();
