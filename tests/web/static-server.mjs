// A static server on a free loopback port for the browser tests and tools/web-budget.mjs: the
// files of one folder as they are (no compression), `/` being its index.html, and `pages`, a
// map of extra addresses to HTML made on the spot. Resolves to the server's address.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.ttf': 'font/ttf', '.webp': 'image/webp' };

export async function serveFolder(root, servers, pages = {}) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (Object.hasOwn(pages, name)) {
      res.writeHead(200, { 'Content-Type': 'text/html' }).end(pages[name]);
      return;
    }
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
