// Finding the page's elements by their text from a test: through WebDriver in the desktop program.
import { waitFor } from './processes.mjs';

/** The first element under `selector` whose text contains `text`, or null. */
export const elementWithText = (driver, selector, text = '') =>
  driver.executeScript(
    `const [selector, text] = arguments;
     return [...document.querySelectorAll(selector)].find((e) => e.textContent.includes(text)) ?? null;`,
    [selector, text],
  );

/** Waits (20 s unless told) for the element that `elementWithText` finds, and returns it. */
export const waitForElement = (driver, selector, text, what, timeoutMs = 20000) =>
  waitFor(() => elementWithText(driver, selector, text).then((element) => element ?? false), { timeoutMs, what });
