// Accessibility check of the page as it stands: axe-core runs inside the page (the program's
// web view through WebDriver, or a Chromium page through playwright) and the serious and critical
// violations come back as short lines a failing assertion can print.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const axeSource = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');

const blockingImpacts = new Set(['serious', 'critical']);

// Runs in the page: loads axe once, lets running transitions and animations that end (a dialog
// fading in, a panel opening) finish, bounded, and checks the document (or the part under
// `selector`). Mid-fade, text is half transparent and its contrast is not what the user sees.
const runAxeInPage = `
  const [source, selector, done] = arguments;
  if (!window.axe) (0, eval)(source);
  const ending = document.getAnimations().filter(
    (a) => a.playState === 'running' && Number.isFinite(a.effect?.getComputedTiming().endTime),
  );
  const settled = Promise.race([
    Promise.allSettled(ending.map((a) => a.finished)),
    new Promise((resolve) => setTimeout(resolve, 3000)),
  ]);
  settled
    .then(() => window.axe.run(selector ? document.querySelector(selector) : document, { resultTypes: ['violations'] }))
    .then((result) => done(result.violations.map((v) => ({
      id: v.id, impact: v.impact, help: v.help,
      targets: v.nodes.slice(0, 5).map((n) => n.target.join(' ')),
    }))))
    .catch((error) => done({ error: String(error) }));
`;

function blockingOnly(violations) {
  if (violations?.error) throw new Error(`axe-core failed in the page: ${violations.error}`);
  return violations
    .filter((v) => blockingImpacts.has(v.impact))
    .map((v) => `${v.impact}: ${v.id} (${v.help}) at ${v.targets.join(', ')}`);
}

/**
 * Serious and critical violations in the program's page, driven through WebDriver. The page's
 * policy allows no eval, so axe comes in as a WebDriver script of its own, which no policy stops.
 */
export async function seriousViolations(driver, selector = null) {
  if (!(await driver.executeScript('return Boolean(window.axe)', []))) await driver.executeScript(axeSource, []);
  return blockingOnly(await driver.executeAsyncScript(runAxeInPage, [axeSource, selector]));
}

/** Serious and critical violations in a playwright (Chromium) page. */
export async function seriousViolationsInBrowser(page, selector = null) {
  const violations = await page.evaluate(
    ([source, sel, script]) => new Promise((done) => new Function(script).call(null, source, sel, done)),
    [axeSource, selector, runAxeInPage],
  );
  return blockingOnly(violations);
}
