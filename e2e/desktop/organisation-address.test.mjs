import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { programEnvironment, programPath } from '../lib/desktop.mjs';
import { clickElement, Key, sendKeys } from '../lib/input.mjs';
import { journalShown, waitForJournalOf } from '../lib/organisation-journals.mjs';
import { waitForElement } from '../lib/page-elements.mjs';
import { startProcess } from '../lib/processes.mjs';
import { signedInProgramSuite } from '../lib/signed-in-program.mjs';

// The organisation in the address is the one whose data the screen shows, however the address
// got there: the switcher, the web view's history, a link from outside.
describe('the organisation of the address in the desktop program', () => {
  const program = signedInProgramSuite();

  const waitForJournal = (id, what) => waitForJournalOf(() => program.app.driver.executeScript(`return (${journalShown})()`, []), id, what);

  test('Back and Forward between two organisations\' journals and a link into the first show each one\'s events, in one frame', async () => {
    await program.startAs('leitstelle');
    const { driver } = program.app;
    const card = await waitForElement(driver, 'app-dashboard a', 'Einsatztagebuch', 'the overview card');
    await sendKeys(program.app, card, Key.Enter);
    await waitForJournal(1, 'the journal of organisation 1');
    // The frame and the document that every step below must keep.
    await driver.executeScript(`document.querySelector('app-authenticated').__firstFrame = true;`, []);

    await clickElement(program.app, 'mat-select[aria-label="Organisation"]');
    await clickElement(program.app, await waitForElement(driver, 'mat-option', 'DRK Kreisverband Musterkreis', 'the option'));
    await waitForJournal(2, 'the journal of organisation 2 after the switcher');

    // The program has no history keys of its own: the web view's Back and Forward, as WebDriver asks for them.
    await driver.back();
    await waitForJournal(1, 'the journal of organisation 1 after Back');
    await driver.forward();
    await waitForJournal(2, 'the journal of organisation 2 after Forward');

    const link = 'tarnwell-orvane://1/journal';
    const start = startProcess(programPath, [link], { env: programEnvironment({ bus: program.app.bus, dirs: program.app.dirs }) });
    assert.equal((await start.exited).code, 0, start.output());
    await waitForJournal(1, `the journal of organisation 1 after ${link}`);

    assert.equal(await driver.executeScript(`return document.querySelector('app-authenticated').__firstFrame ?? false`, []), true, 'the first frame');
  });
});
