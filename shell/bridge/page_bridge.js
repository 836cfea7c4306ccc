// The page's end of the bridge. Runs before any script of the page, in the program's
// top-level document only, and defines read-only globals: the shell marker and the
// call/callback transport. Calls travel as DOM events to the bridge's own script world
// (page_bridge_world.js), which alone can reach the shell: neither this world nor any frame
// inside the page sees the message handler.
(() => {
  if (Object.prototype.hasOwnProperty.call(window, '__TARNWELL_IPC__')) return;
  const callbacks = new Map();
  let nextCallback = 1;
  const pending = new Map();
  let nextCall = 1;

  const fromBase64 = (text) => {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };
  const decode = (envelope) => (envelope.kind === 'bytes' ? fromBase64(envelope.base64) : envelope.value);

  const registerCallback = (fn, once = false) => {
    const id = nextCallback;
    nextCallback += 1;
    callbacks.set(id, { fn, once });
    return id;
  };
  const unregisterCallback = (id) => {
    callbacks.delete(id);
  };
  // Called by the shell with one message for a channel or an event subscription.
  const deliver = (id, envelopeText) => {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(decode(JSON.parse(envelopeText)));
  };

  // Answers come back as events from the bridge's world, as text: objects do not cross worlds.
  document.addEventListener('tarnwell-bridge:answer', (event) => {
    let outcome;
    try {
      outcome = JSON.parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(outcome?.id);
    if (!call) return;
    pending.delete(outcome.id);
    if (typeof outcome.error === 'string') call.reject(outcome.error);
    else call.resolve(decode(JSON.parse(outcome.envelope)));
  });
  const invoke = (command, args = {}) =>
    new Promise((resolve, reject) => {
      const id = nextCall;
      nextCall += 1;
      const detail = JSON.stringify({ id, command, args: JSON.stringify(args ?? {}) });
      pending.set(id, { resolve, reject });
      // The bridge's world takes the call by cancelling the event; nobody took it when it was not.
      const taken = !document.dispatchEvent(new CustomEvent('tarnwell-bridge:call', { detail, cancelable: true }));
      if (!taken) {
        pending.delete(id);
        reject(`${command} not sent: the shell bridge is not available in this document`);
      }
    });

  const define = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false, enumerable: false });
  define('__TARNWELL_IPC__', Object.freeze({ invoke, registerCallback, unregisterCallback, deliver }));
  define('__TARNWELL_SHELL__', true);
})();
