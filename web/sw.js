// The game's service worker: it keeps one build's files so the game opens without a network,
// and takes a new build only whole, once every one of its files has arrived and matches the
// fingerprint this script was written with (scripts/web/stage_pwa.py fills in the two values).
'use strict';

const BUILD = '@BUILD@';  // a hash of every file's name and fingerprint
const FILES = '@FILES@';  // {name: SHA-256 of its bytes, as hex}
const PREFIX = 'mimicat-';
const CACHE = PREFIX + BUILD;
const DIGEST_HEADER = 'X-Mimicat-SHA256';

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// A file of this build already kept by an earlier one (same name, same fingerprint), so an
// update fetches only what changed.
async function keptCopy(name, digest) {
  for (const key of await caches.keys()) {
    if (!key.startsWith(PREFIX) || key === CACHE) continue;
    const old = await (await caches.open(key)).match(name);
    if (old && old.headers.get(DIGEST_HEADER) === digest) return old;
  }
  return null;
}

async function fetchChecked(name, digest) {
  const response = await fetch(name, {cache: 'no-cache'});
  if (!response.ok) throw new Error(name + ': ' + response.status);
  const bytes = await response.arrayBuffer();
  // The server may already hold a newer build than this script: a mix is refused whole.
  const got = hex(await crypto.subtle.digest('SHA-256', bytes));
  if (got !== digest) throw new Error(name + ' is not the file of build ' + BUILD);
  const headers = new Headers({'Content-Type': response.headers.get('Content-Type') || 'application/octet-stream'});
  headers.set(DIGEST_HEADER, digest);
  return new Response(bytes, {headers: headers});
}

async function keepBuild() {
  const cache = await caches.open(CACHE);
  try {
    for (const [name, digest] of Object.entries(FILES)) {
      if (await cache.match(name)) continue;
      const copy = await keptCopy(name, digest);
      await cache.put(name, copy ? copy : await fetchChecked(name, digest));
    }
  } catch (e) {
    await caches.delete(CACHE);  // half a build is never kept
    throw e;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepBuild());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
  })());
});

// The page asks the waiting build to take over before its game starts, and then reloads.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

function fileOf(request) {
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return null;
  const scope = new URL(self.registration.scope).pathname;
  if (!url.pathname.startsWith(scope)) return null;
  const name = url.pathname.slice(scope.length);
  // The page under any address it takes (?scene=Bounce and the like).
  if (request.mode === 'navigate' && (name === '' || name === 'index.html')) return 'index.html';
  return Object.prototype.hasOwnProperty.call(FILES, name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const name = fileOf(event.request);
  if (!name) return;
  event.respondWith((async () => {
    const kept = await (await caches.open(CACHE)).match(name);
    return kept || fetch(event.request);
  })());
});
