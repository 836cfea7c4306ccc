// The browser flavour in Chromium (through playwright-core, the system's /usr/bin/chromium),
// trusting the sandbox's certificate, and the sign-in at the sandbox's identity provider.
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';
import { startSandbox } from '../../sandbox/harness.mjs';
import { serveUi } from './ui-server.mjs';

/** Starts Chromium (with a fresh profile of its own) for tests against `sandbox`. */
export async function launchChromium(sandbox) {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--ignore-certificate-errors-spki-list=${sandbox.serverSpki}`,
    ],
  });
  return { browser, stop: () => browser.close() };
}

/**
 * Signs `account` in from the sign-in page of the user interface at `ui.origin`, through the
 * sandbox's identity provider, and returns once the page holds its tokens.
 */
export async function signInInBrowser(page, { ui, sandbox, account }) {
  await page.goto(`${ui.origin}/`);
  await page.waitForURL('**/login', { timeout: 20000 });
  await page.getByRole('button', { name: 'Mit Tarnwell anmelden' }).click();

  await page.waitForURL(`${sandbox.issuer}/**`, { timeout: 20000 });
  await page.locator('#username').fill(account);
  await page.locator('input[name="password"]').fill(sandbox.demoPassword);
  await page.getByRole('button', { name: 'Anmelden', exact: true }).click();

  await page.waitForURL((url) => url.origin === ui.origin && /^\/\d+/.test(url.pathname), { timeout: 30000 });
  await page.waitForFunction(() => localStorage.getItem('oidc.access_token') !== null, null, { timeout: 10000 });
}

/**
 * The sandbox on 8443 (the build's identity provider), the user interface on its development
 * origin (which the sandbox registers as a redirect origin) and Chromium: what every test of the
 * browser flavour starts with. `stop` ends them in reverse order.
 */
export async function startBrowserFlavour() {
  const started = [];
  const stop = async () => {
    for (const part of started.reverse()) await part.stop();
  };
  try {
    const sandbox = await startSandbox({ port: 8443 });
    started.push(sandbox);
    const ui = await serveUi({ api: { url: sandbox.serviceUrl, ca: sandbox.ca } });
    started.push(ui);
    const chromium = await launchChromium(sandbox);
    started.push(chromium);
    return { sandbox, ui, browser: chromium.browser, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

/**
 * The browser flavour for a whole suite: call it inside `describe`; the sandbox, the user
 * interface and `browser` are on the returned record once the suite's tests run.
 */
export function browserFlavourSuite() {
  const suite = {};
  before(async () => Object.assign(suite, await startBrowserFlavour()));
  after(() => suite.stop?.());
  return suite;
}
