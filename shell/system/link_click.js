// Links that ask for a new window (target "_blank", or Control/Shift held) and lead away
// from the program open in the desktop's browser or mail program instead.
(() => {
  const externalProtocols = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof Element && node.localName === 'a');
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    const sameOrigin = url.protocol === window.location.protocol && url.origin === window.location.origin;
    if (sameOrigin || !externalProtocols.includes(url.protocol)) return;
    event.preventDefault();
    window.__TARNWELL_IPC__.invoke('opener:open_url', { url: url.href }).catch((error) => {
      console.error('Error opening URL:', error);
    });
  });
})();
