// The page's end of the bridge. Runs before any script of the page, in shell documents
// only, and defines read-only globals: the shell marker and the call/callback transport.
(() => {
  if (Object.prototype.hasOwnProperty.call(window, '__TARNWELL_IPC__')) return;
  const handler = window.webkit.messageHandlers.orvane;
  const callbacks = new Map();
  let nextCallback = 1;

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
  const invoke = async (command, args = {}) => {
    let answer;
    try {
      answer = await handler.postMessage({ command, args: JSON.stringify(args ?? {}) });
    } catch (error) {
      throw typeof error === 'string' ? error : (error?.message ?? String(error));
    }
    return decode(JSON.parse(answer));
  };

  const define = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false, enumerable: false });
  define('__TARNWELL_IPC__', Object.freeze({ invoke, registerCallback, unregisterCallback, deliver }));
  define('__TARNWELL_SHELL__', true);
})();
