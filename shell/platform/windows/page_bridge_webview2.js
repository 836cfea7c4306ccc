// The bridge's private end in the page under WebView2. WebView2 has no script world of the
// bridge's own: this runs in the page's world, in the program's top-level document only,
// right after the page's end (bridge/page_bridge.js) and before any script of the page. The
// document's secret stays in this closure, and everything that touches it was taken before
// the page's scripts could replace it: the page's calls reach it as DOM events, exactly as on
// the other platforms, and only this end talks to the shell. The shell answers only the
// top-level document's messages (a frame's never reach it) and checks each one's sender.
(() => {
  const webview = window.chrome?.webview;
  const ipc = window.__TARNWELL_IPC__;
  if (!webview || !ipc) return;
  const apply = Reflect.apply;
  const stringify = JSON.stringify;
  const post = webview.postMessage;
  const listen = webview.addEventListener;
  const addDocumentListener = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const preventDefault = Event.prototype.preventDefault;
  const stopImmediately = Event.prototype.stopImmediatePropagation;
  const dataOf = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data').get;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const parse = JSON.parse;
  const isInteger = Number.isInteger;
  const deliver = ipc.deliver;
  const AnswerEvent = CustomEvent;

  // Messages travel as JSON text of objects without a prototype: nothing of the page's own
  // (a toJSON on Object.prototype) sees what is serialised.
  const send = (message) => apply(post, webview, [apply(stringify, JSON, [message])]);

  let secret; // the document's, once the shell has introduced it
  let refusal; // why the shell would not, if it would not
  const waiting = []; // calls made before the secret arrived, in order
  const answer = (id, outcome) =>
    apply(dispatch, document, [
      new AnswerEvent('tarnwell-bridge:answer', { detail: apply(stringify, JSON, [{ __proto__: null, id, ...outcome }]) }),
    ]);
  const forward = (call) => {
    if (secret === undefined) {
      if (refusal === undefined) waiting[waiting.length] = call;
      else answer(call.id, { error: refusal });
      return;
    }
    send({ __proto__: null, secret, id: call.id, command: call.command, args: call.args });
  };

  // The shell's messages for this document: the secret, answers, channel and event data.
  // Taken before anything else sees them: the page's own listeners get none.
  apply(listen, webview, [
    'message',
    (event) => {
      apply(stopImmediately, event, []);
      const message = apply(dataOf, event, []);
      if (!message || typeof message !== 'object') return;
      switch (message.kind) {
        case 'introduced':
          secret = message.secret;
          break;
        case 'refused':
          refusal = String(message.error);
          break;
        case 'answer':
          answer(message.id, typeof message.error === 'string' ? { error: message.error } : { envelope: message.envelope });
          return;
        case 'deliver':
          apply(deliver, ipc, [message.callback, message.envelope]);
          return;
        default:
          return;
      }
      const queued = waiting.splice(0, waiting.length);
      for (let i = 0; i < queued.length; i += 1) forward(queued[i]);
    },
  ]);

  // The shell gives each committed document its secret once, to the first request: this one,
  // made before the page or any frame in it can run a script.
  const introduce = () => {
    secret = undefined;
    refusal = undefined;
    send({ __proto__: null, introduce: true });
  };
  introduce();
  // A document restored from the back-forward cache is committed afresh and needs a new one.
  apply(addDocumentListener, window, [
    'pageshow',
    (event) => {
      if (event.persisted) introduce();
    },
  ]);

  apply(addDocumentListener, document, [
    'tarnwell-bridge:call',
    (event) => {
      let request;
      try {
        request = parse(apply(detailOf, event, []));
      } catch {
        return;
      }
      const { id, command, args } = request ?? {};
      if (!isInteger(id) || typeof command !== 'string' || typeof args !== 'string') return;
      apply(preventDefault, event, []);
      forward({ id, command, args });
    },
  ]);
})();
