import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { closeProgram, launchDesktop, shellOrigin, waitForAppReady } from '../lib/desktop.mjs';
import { waitFor } from '../lib/processes.mjs';

describe('the desktop program shows its embedded user interface', () => {
  let app;
  before(async () => {
    app = await launchDesktop();
  });
  after(async () => {
    await app?.stop();
  });

  test('the document comes from the shell origin', async () => {
    const { driver } = app;
    assert.equal(await driver.getTitle(), 'Tarnwell | Orvane');
    const page = await driver.executeScript(
      'return { href: location.href, lang: document.documentElement.lang, secure: isSecureContext }',
      [],
    );
    assert.ok(page.href.startsWith(`${shellOrigin}/`), page.href);
    assert.equal(page.lang, 'de');
    assert.equal(page.secure, true, 'the shell origin must be a secure context (WebCrypto for PKCE)');
  });

  test('the style sheet and both fonts load', async () => {
    const { driver } = app;
    const styles = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       // Fonts load on first use; ask for both so that both files must come and parse.
       Promise.all([
         document.fonts.load('400 16px "Roboto Variable"'),
         document.fonts.load('24px "Material Symbols Outlined Variable"', 'home'),
       ]).then((loaded) => done({
         sheets: [...document.styleSheets].map((sheet) => ({ href: sheet.href, media: sheet.media.mediaText })),
         bodyFont: getComputedStyle(document.body).fontFamily,
         loadedFaces: loaded.flat().filter((face) => face.status === 'loaded').map((face) => face.family),
       }), (failure) => done({ failure: String(failure) }));`,
      [],
    );
    assert.equal(styles.failure, undefined);
    const sheet = styles.sheets.find((entry) => entry.href?.startsWith(`${shellOrigin}/styles-`));
    assert.ok(sheet, `no full style sheet in ${JSON.stringify(styles.sheets)}`);
    // A plain link: the documents' policy refuses the inline handler that would switch a
    // non-blocking sheet from print to all media.
    assert.ok(['', 'all'].includes(sheet.media), `the full style sheet applies only to ${sheet.media}`);
    assert.match(styles.bodyFont, /Roboto Variable/);
    assert.ok(styles.loadedFaces.some((family) => family.includes('Roboto Variable')), styles.loadedFaces.join());
    assert.ok(
      styles.loadedFaces.some((family) => family.includes('Material Symbols Outlined Variable')),
      styles.loadedFaces.join(),
    );
  });

  test('a client-side path renders the app, not an error page', async () => {
    const { driver } = app;
    await driver.navigateTo(`${shellOrigin}/12/alarm`);
    await waitForAppReady(driver);
    const page = await driver.executeScript(
      'return { title: document.title, rendered: document.querySelector("app-root")?.children.length ?? 0 }',
      [],
    );
    assert.equal(page.title, 'Tarnwell | Orvane');
    assert.ok(page.rendered > 0, 'app-root rendered nothing');
    // Signed out, the router takes the address to the sign-in page.
    await waitFor(async () => (await driver.executeScript('return location.pathname', [])) === '/login', {
      what: 'the sign-in page',
    });
  });

  test('closing the window ends the program without GLib warnings', async () => {
    await closeProgram(app);
    const complaints = app
      .driverOutput()
      .split('\n')
      .filter((line) => /(GLib|GLib-GObject|Gtk|WebKit)-(WARNING|CRITICAL)/.test(line));
    assert.deepEqual(complaints, []);
  });
});
