// Keeps every file of one build, so the game starts and plays offline after
// one visit. A new build (its own cache name) is fetched in the background
// and serves from the next start on; a page already open has all it needs.
const Build = "@BUILD@";
const Files = @FILES@;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(Build)
      .then((cache) => cache.addAll(Files))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys().then((names) =>
      Promise.all(names.filter((name) => name !== Build).map((name) => caches.delete(name)))));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(Build)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((hit) => hit || fetch(request)));
});
