// The start-up benchmark's page probe: runs before any script of the page (a document-start
// user script in the program, the first element of <head> in the browsers) and reports on the
// console, which all three candidates write to their output, as one line
// "orvane-bench {json} orvane-bench-end".
// Times are milliseconds on the wall clock of Date.now(), the clock of the exec stamp.
(() => {
  const config = __BENCH_CONFIG__;
  const report = (kind, data) => console.log(`orvane-bench ${JSON.stringify({ kind, ...data })} orvane-bench-end`);

  // The signed-in start of the browser flavour: its sign-in entries, as it keeps them.
  for (const [key, value] of Object.entries(config.localStorage ?? {})) localStorage.setItem(key, value);

  let domContentLoaded;
  document.addEventListener('DOMContentLoaded', () => (domContentLoaded = performance.now()), { once: true });

  // Ready: the page has set its ready marker and shows the scenario's first screen. The marker
  // alone comes early on the sign-in page: the guard's redirect there settles the first
  // navigation before the sign-in page is drawn.
  const screenPath = new RegExp(config.screen.path);
  const isReady = () =>
    document.documentElement?.getAttribute('data-app-ready') === 'true' &&
    screenPath.test(location.pathname) &&
    document.querySelector(config.screen.selector) !== null;
  let watchingScreen = false;
  const observer = new MutationObserver(() => {
    if (isReady()) {
      observer.disconnect();
      ready();
    } else if (!watchingScreen && document.documentElement?.getAttribute('data-app-ready') === 'true') {
      watchingScreen = true;
      observer.observe(document, { subtree: true, childList: true });
    }
  });
  observer.observe(document, { subtree: true, attributes: true, attributeFilter: ['data-app-ready'] });

  function ready() {
    const wall = Date.now();
    const navigationStart = wall - performance.now();
    const navigation = performance.getEntriesByType('navigation')[0];
    const contentLoaded = navigation?.domContentLoadedEventStart || domContentLoaded;
    report('ready', {
      path: location.pathname,
      navigationStart,
      domContentLoaded: contentLoaded === undefined ? null : navigationStart + contentLoaded,
      ready: wall,
    });
    if (config.measure) setTimeout(() => measure().catch((error) => report('error', { message: String(error) })), config.measure.delayMs);
  }

  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  // The median time of one `action`, from batches of `perBatch` in a row: WebKit's clock for
  // pages is coarser than a single round trip.
  async function medianOf(batches, perBatch, action) {
    const samples = [];
    for (let batch = 0; batch < batches; batch += 1) {
      const started = performance.now();
      for (let i = 0; i < perBatch; i += 1) await action();
      samples.push((performance.now() - started) / perBatch);
    }
    return median(samples);
  }
  const load = (url) =>
    fetch(url, { cache: 'no-store' }).then((response) => {
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      return response.arrayBuffer();
    });

  // Page-to-native round trips and downloads, once the page has started.
  async function measure() {
    const { batches, perBatch, downloads, tinyAsset, assets } = config.measure;
    const results = {};
    const ipc = window.__TARNWELL_IPC__;
    if (ipc) results.bridgeMs = await medianOf(batches, perBatch, () => ipc.invoke('app:version'));
    const echo = window.webkit?.messageHandlers?.benchEcho;
    if (echo) results.engineEchoMs = await medianOf(batches, perBatch, () => echo.postMessage('x'));
    results.tinyFetchMs = await medianOf(batches, perBatch, () => load(tinyAsset));
    results.allAssetsMs = await medianOf(downloads, 1, () => Promise.all(assets.map(load)));
    results.assetCount = assets.length;
    report('measure', results);
  }
})();
