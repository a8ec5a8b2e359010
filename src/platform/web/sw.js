// The game's service worker: after one visit the game loads and plays without the network.
// scripts/web writes the build's name in for @BUILD@. Every file of a build is asked for with
// ?v=BUILD in its address, so the page of one build never meets the files of another: a new
// build (a new page from the network) asks for new addresses, and the cache of the build before
// goes once this worker takes over.
'use strict';
const BUILD = '@BUILD@';
const CACHE = 'korvane-' + BUILD;
// What the game needs to start and play; the name box's face is kept once it was fetched.
const FILES = ['korvane.js', 'korvane.wasm', 'data.js', 'korvane.data', 'picTitle0.webp',
  'picTitle1.webp', 'sheets.js', 'sheets.data', 'oto.js', 'oto.data', 'icon-192.png',
  'icon-512.png', 'favicon.ico', 'manifest.webmanifest'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // The page itself as this build's, for a visit without the network.
    await cache.addAll(['./', ...FILES.map((f) => `${f}?v=${BUILD}`)]);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('korvane-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page from the network whenever it answers (a new build shows at once), else the
    // page this worker keeps.
    event.respondWith((async () => {
      try {
        return await fetch(request, { cache: 'no-cache' });
      } catch (e) {
        const cache = await caches.open(CACHE);
        return (await cache.match('./')) || Response.error();
      }
    })());
    return;
  }
  // A build's files never change under their address: from any build's cache first.
  if (!url.searchParams.has('v')) return;
  event.respondWith((async () => {
    const kept = await caches.match(request);
    if (kept) return kept;
    const response = await fetch(request);
    if (response.ok && url.searchParams.get('v') === BUILD) {
      const cache = await caches.open(CACHE);
      await cache.put(request, response.clone());
    }
    return response;
  })());
});
