// Makes the page installable and playable offline: registers the service
// worker once the page has loaded, so its caching never competes with the
// game's own loading.
'use strict';
if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('service worker: ' + e));
  });
}
