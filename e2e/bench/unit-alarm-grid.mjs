// Benchmark of the unit alarm screen with a large organisation (not a test): the demo data with
// organisation 1 grown to 2,000 offered units in 40 categories, shown by the desktop program.
// Measures, inside the page, the time from opening /1/alarm to the first frame that shows the
// whole grid, and from a press on a unit to the first frame that shows it chosen (or unchosen).
//
//   cd e2e && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" node bench/unit-alarm-grid.mjs [presses]
//
// Uses the sandbox's fixed port 8443 (the program's sandbox build signs in there).
import fs from 'node:fs/promises';
import { createRequire } from 'node:module';
import { startSandbox } from '../../sandbox/harness.mjs';
import { launchDesktop, makeUserHome, pagePath, sandboxTrust, startSessionBus } from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';
import { seedSignIn } from '../lib/signed-in-home.mjs';

const presses = Number(process.argv[2] ?? 40);
const offeredUnits = 2000;
const categoriesWanted = 40;

/** The demo data with organisation 1 grown to `offeredUnits` units in `categoriesWanted` categories. */
function largeOrganisation(demo) {
  const fixture = structuredClone(demo);
  const categories = fixture.unitCategories.filter((c) => c.organizationId === 1);
  for (let id = 1001; categories.length < categoriesWanted; id += 1) {
    const category = { id, organizationId: 1, name: `Abschnitt ${categories.length + 1}`, description: '' };
    categories.push(category);
    fixture.unitCategories.push(category);
  }
  const known = new Set(fixture.unitCategories.map((c) => c.id));
  const offered = () => fixture.units.filter((u) => u.organizationId === 1 && (!u.categoryID || known.has(u.categoryID))).length;
  const kinds = ['HLF', 'LF', 'DLK', 'ELW', 'MTF', 'RTW', 'Ölwehr', 'Ärztlicher Dienst', 'Zugtrupp', 'Überdruckbelüfter'];
  for (let n = 0; offered() < offeredUnits; n += 1) {
    fixture.units.push({
      id: 100000 + n,
      organizationId: 1,
      name: `${kinds[n % kinds.length]} ${Math.floor(n / kinds.length) + 1}`,
      categoryID: categories[n % categories.length].id,
      position: null,
      status: null,
      description: '',
      externalID: '',
    });
  }
  return fixture;
}

// In the page: opens /1/alarm and resolves with the milliseconds to the first frame that
// shows `expected` unit buttons.
const openScreen = `
  const [expected, done] = arguments;
  const started = performance.now();
  history.pushState(null, '', '/1/alarm');
  dispatchEvent(new PopStateEvent('popstate'));
  const look = () => {
    if (document.querySelectorAll('app-unit-grid button').length === expected)
      requestAnimationFrame(() => done(performance.now() - started));
    else requestAnimationFrame(look);
  };
  look();`;

// In the page: presses the unit button at `index` and resolves with the milliseconds to the
// first frame after its state has turned.
const pressUnit = `
  const [index, done] = arguments;
  const button = document.querySelectorAll('app-unit-grid button')[index];
  button.scrollIntoView({ block: 'center' });
  const before = button.getAttribute('aria-pressed');
  requestAnimationFrame(() => {
    const started = performance.now();
    button.click();
    const look = () => {
      if (button.getAttribute('aria-pressed') !== before) requestAnimationFrame(() => done(performance.now() - started));
      else requestAnimationFrame(look);
    };
    look();
  });`;

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((values.length * p) / 100))];
const round = (ms) => Math.round(ms * 10) / 10;

const require = createRequire(import.meta.url);
const demo = JSON.parse(await fs.readFile(require.resolve('../../sandbox/fixtures/demo.json'), 'utf8'));
const sandbox = await startSandbox({ port: 8443, fixture: largeOrganisation(demo) });
const bus = await startSessionBus();
const dirs = await makeUserHome();
let app;
try {
  await seedSignIn({ sandbox, dirs, account: 'leitstelle' });
  app = await launchDesktop({ bus, dirs, env: sandboxTrust(sandbox) });
  await waitFor(async () => (await pagePath(app.driver)) === '/1/dashboard', { timeoutMs: 30000, what: '/1/dashboard' });
  const units = offeredUnits;
  const openMs = await app.driver.executeAsyncScript(openScreen, [units]);
  const pressMs = [];
  for (let n = 0; n < presses; n += 1) {
    // Spread over the whole grid, each unit pressed twice (chosen, then unchosen).
    const index = Math.floor(((n >> 1) * 7919) % units);
    pressMs.push(await app.driver.executeAsyncScript(pressUnit, [index]));
  }
  console.log(
    JSON.stringify(
      {
        units,
        categories: categoriesWanted,
        openToFullGridMs: round(openMs),
        pressToFrameMs: { presses, median: round(percentile(pressMs, 50)), p90: round(percentile(pressMs, 90)), max: round(Math.max(...pressMs)) },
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
