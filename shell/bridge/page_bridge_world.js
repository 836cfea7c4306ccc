// The bridge's private end in the page. Runs in a script world of its own, in the program's
// top-level document only, before any script of the page. The message handler exists only
// in this world, and the document's secret only in this closure: a frame inside the page
// (another origin, data:, a sandboxed srcdoc) finds no handler at all, and the shell refuses
// any message that does not carry the secret. The page's scripts reach this world through
// window.__TARNWELL_IPC__ (page_bridge.js), which hands each call over as a DOM event.
(() => {
  const handler = window.webkit.messageHandlers.orvane;
  const reason = (error) => (typeof error === 'string' ? error : String(error?.message ?? error));

  // The shell gives each committed document its secret once, to the first request: this one,
  // made before the page or any frame in it can run a script.
  let secret;
  const introduce = () => {
    secret = handler.postMessage({ introduce: true });
    secret.catch(() => {}); // each call reports the failure
  };
  introduce();
  // A document restored from the back-forward cache is committed afresh and needs a new one.
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) introduce();
  });

  const answer = (id, outcome) =>
    document.dispatchEvent(
      new CustomEvent('tarnwell-bridge:answer', { detail: JSON.stringify({ id, ...outcome }) }),
    );

  document.addEventListener('tarnwell-bridge:call', (event) => {
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch {
      return;
    }
    const { id, command, args } = request ?? {};
    if (!Number.isInteger(id) || typeof command !== 'string' || typeof args !== 'string') return;
    event.preventDefault();
    secret
      .then((value) => handler.postMessage({ secret: value, command, args }))
      .then(
        (envelope) => answer(id, { envelope }),
        (error) => answer(id, { error: reason(error) }),
      );
  });
})();
