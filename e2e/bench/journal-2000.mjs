// Benchmark of the journal of one event with 2,000 entries (not a test): the demo data with the
// journal of event 1 grown to 2,000 entries, shown by the desktop program. Measures, inside the
// page, the time from opening /1/journal/1 to the first frame that shows entries, and the frame
// times while the list is scrolled from its top to its end.
//
//   cd e2e && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" node bench/journal-2000.mjs
//
// Uses the sandbox's fixed port 8443 (the program's sandbox build signs in there).
import fs from 'node:fs/promises';
import { createRequire } from 'node:module';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, makeUserHome, pagePath, sandboxTrust, startSessionBus } from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn } from '../lib/signed-in-home.mjs';

const entryCount = 2000;
const systemCodes = ['LOCK_GAINED', 'LOCK_RELEASED', 'SEVERITY_CHANGED', 'NAME_CHANGED'];

/** The demo data with the journal of event 1 grown to `entryCount` entries, every fifth a system entry. */
function largeJournal(demo) {
  const fixture = structuredClone(demo);
  const journal = fixture.journals.find((j) => j.eventId === 1);
  const start = Date.parse('2025-12-15T08:00:00Z');
  journal.entries = Array.from({ length: entryCount }, (_, n) => {
    const time = new Date(start + n * 30000).toISOString();
    return n % 5 === 4
      ? { id: 10000 + n, text: systemCodes[n % systemCodes.length], categoryId: 0, userId: 2, time }
      : {
          id: 10000 + n,
          text: `Meldung ${n + 1}: Lage unverändert.\nAbschnitt ${(n % 7) + 1} meldet Kräfte im Einsatz, Atemschutzüberwachung läuft,   Wasserversorgung stabil.`,
          categoryId: (n % 5) + 1,
          userId: n % 3 === 0 ? 1 : 2,
          time,
          timeCustom: time,
        };
  });
  return fixture;
}

// In the page: opens /1/journal/1 and resolves with the milliseconds to the first frame that
// shows entries.
const openJournal = `
  const [done] = arguments;
  const started = performance.now();
  history.pushState(null, '', '/1/journal/1');
  dispatchEvent(new PopStateEvent('popstate'));
  const look = () => {
    if (document.querySelector('app-journal-event .entry')) requestAnimationFrame(() => done(performance.now() - started));
    else requestAnimationFrame(look);
  };
  look();`;

// In the page: scrolls the entry list from its top to its end, one step per frame, and resolves
// with the time of every frame on the way.
const scrollToEnd = `
  const [done] = arguments;
  const list = document.querySelector('app-journal-event .entry-list');
  // One list height per frame: every frame shows entries that the one before did not.
  const step = list.clientHeight;
  list.scrollTop = 0;
  const frames = [];
  const began = performance.now();
  let last = began;
  const next = (now) => {
    frames.push(now - last);
    last = now;
    const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 1;
    // Bounded, so that a slow list still gives its figures instead of a WebDriver timeout.
    if (atEnd || now - began > 60000) return done({ frames, height: list.scrollHeight, atEnd, cards: list.querySelectorAll('.entry').length });
    list.scrollTop += step;
    requestAnimationFrame(next);
  };
  requestAnimationFrame((now) => { last = now; list.scrollTop += step; requestAnimationFrame(next); });`;

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((values.length * p) / 100))];
const round = (ms) => Math.round(ms * 10) / 10;

const require = createRequire(import.meta.url);
const demo = JSON.parse(await fs.readFile(require.resolve('../../sandbox/fixtures/demo.json'), 'utf8'));
const sandbox = await startSandbox({ port: 8443 });
const bus = await startSessionBus();
const dirs = await makeUserHome();
let app;
try {
  await sandbox.reset(largeJournal(demo));
  await seedSignIn({ sandbox, dirs, account: 'leitstelle' });
  app = await launchDesktop({ bus, dirs, env: sandboxTrust(sandbox) });
  await waitFor(async () => (await pagePath(app.driver)) === '/1/dashboard', { timeoutMs: 30000, what: '/1/dashboard' });
  // A long journal may take longer than WebDriver's default 30 s for a script.
  await app.driver.setTimeouts(undefined, undefined, 300000);
  const openMs = await app.driver.executeAsyncScript(openJournal, []);
  console.error(`first entries after ${round(openMs)} ms`);
  const shown = await app.driver.executeScript('return document.querySelectorAll("app-journal-event .entry").length', []);
  const { frames, height, atEnd, cards } = await app.driver.executeAsyncScript(scrollToEnd, []);
  console.log(
    JSON.stringify(
      {
        entries: entryCount,
        entryCardsInDocument: shown,
        openToFirstEntriesMs: round(openMs),
        scroll: {
          listHeightPx: height,
          reachedEnd: atEnd,
          entryCardsAtEnd: cards,
          frames: frames.length,
          median: round(percentile(frames, 50)),
          p95: round(percentile(frames, 95)),
          max: round(Math.max(...frames)),
        },
      },
      null,
      2,
    ),
  );
} finally {
  await app?.stop();
  await bus.stop();
  await fs.rm(dirs.home, { recursive: true, force: true });
  await sandbox.stop();
}
