// Real mouse and keyboard input for the desktop program, in the shape of WebDriver's Element
// Click, Element Send Keys and Perform Actions.
//
// WebKitGTK's GTK 4 library (webkitgtk-6.0 2.50) is built without WebDriver's input
// simulation: those commands answer "unsupported operation" whatever the program sets up.
// So the input here is made by the X server itself (its XTEST extension, through xdotool)
// and reaches the program's window exactly as a user's mouse and keyboard would: through
// GTK's event handling into the web view and on to the page. WebDriver still finds the
// elements and reads the page.
//
// Like WebDriver's own commands, each call returns once the page has received its events:
// a press that follows a move before the page has seen the move gets lost, so every
// pointer step waits (bounded) until the page reports the event.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from './processes.mjs';
import { findProgramWindow, focusWindow, focusedWindow, shellValues, xdotool } from './window-focus.mjs';

const run = promisify(execFile);

/** WebDriver's key codes (the same code points that WebDriver clients send). */
export const Key = Object.freeze({
  Null: '\uE000',
  Backspace: '\uE003',
  Tab: '\uE004',
  Return: '\uE006',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Escape: '\uE00C',
  Space: '\uE00D',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  End: '\uE010',
  Home: '\uE011',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Insert: '\uE016',
  Delete: '\uE017',
  Meta: '\uE03D',
});

// The X key names of WebDriver's key codes.
const namedKeys = new Map([
  [Key.Backspace, 'BackSpace'],
  [Key.Tab, 'Tab'],
  [Key.Return, 'Return'],
  [Key.Enter, 'Return'],
  [Key.Escape, 'Escape'],
  [Key.Space, 'space'],
  [Key.PageUp, 'Page_Up'],
  [Key.PageDown, 'Page_Down'],
  [Key.End, 'End'],
  [Key.Home, 'Home'],
  [Key.ArrowLeft, 'Left'],
  [Key.ArrowUp, 'Up'],
  [Key.ArrowRight, 'Right'],
  [Key.ArrowDown, 'Down'],
  [Key.Insert, 'Insert'],
  [Key.Delete, 'Delete'],
]);

// xdotool's names of the modifiers in a key combination such as "ctrl+a".
const modifierKeys = new Map([
  [Key.Shift, 'shift'],
  [Key.Control, 'ctrl'],
  [Key.Alt, 'alt'],
  [Key.Meta, 'super'],
]);

/** The X key name of one WebDriver key value: a key code or a single character. */
function keyName(value) {
  if (namedKeys.has(value)) return namedKeys.get(value);
  const codePoint = value.codePointAt(0);
  if (codePoint >= 0xe000 && codePoint <= 0xf8ff)
    throw new Error(`WebDriver key U+${codePoint.toString(16)} has no X key here`);
  // Latin-1 key symbols are their code points; every other character has a Unicode key symbol.
  return codePoint <= 0xff ? `0x${codePoint.toString(16)}` : `U${codePoint.toString(16).toUpperCase()}`;
}

// The characters beyond ASCII that the test display's keyboard has keys for, with their X key
// names (e2e/lib/keymap.xkb, loaded by tools/test-display.sh). Any other character would need
// a key that xdotool maps to it for the moment, and GTK now and then reads such a key before
// the new mapping and drops the character: the tests type none.
const lettersOnTheTestKeyboard = new Map([
  ['ä', 'adiaeresis'],
  ['Ä', 'Adiaeresis'],
  ['ö', 'odiaeresis'],
  ['Ö', 'Odiaeresis'],
  ['ü', 'udiaeresis'],
  ['Ü', 'Udiaeresis'],
  ['ß', 'ssharp'],
  ['ẞ', 'U1E9E'],
]);

const keyboards = new Map();

/**
 * The letters of lettersOnTheTestKeyboard that the keyboard of the display (`DISPLAY`) has no
 * key for: none on a display of tools/test-display.sh.
 */
export function lettersWithoutKey(display = process.env.DISPLAY) {
  if (!keyboards.has(display)) {
    const keymap = run('xkbcomp', ['-w', '0', '-xkb', display, '-'], { timeout: 10000, maxBuffer: 16 * 1024 * 1024 });
    keyboards.set(
      display,
      keymap.then(({ stdout }) => {
        const names = new Set(stdout.match(/\b\w+\b/g));
        return [...lettersOnTheTestKeyboard].filter(([, name]) => !names.has(name)).map(([letter]) => letter);
      }),
    );
    keyboards.get(display).catch(() => keyboards.delete(display));
  }
  return keyboards.get(display);
}

/** Refuses text with a character that the test display's keyboard has no key of its own for. */
async function checkTypable(text) {
  const beyondAscii = [...text].filter((value) => {
    const codePoint = value.codePointAt(0);
    return codePoint > 0x7e && (codePoint < 0xe000 || codePoint > 0xf8ff);
  });
  if (beyondAscii.length === 0) return;
  const unknown = beyondAscii.filter((value) => !lettersOnTheTestKeyboard.has(value));
  if (unknown.length > 0)
    throw new Error(`no key on the test display's keyboard for ${JSON.stringify(unknown.join(''))} (see e2e/lib/keymap.xkb)`);
  const missing = (await lettersWithoutKey()).filter((letter) => beyondAscii.includes(letter));
  if (missing.length > 0)
    throw new Error(
      `the keyboard of display ${process.env.DISPLAY} has no key for ${JSON.stringify(missing.join(''))}: ` +
        'run the tests on a display of tools/test-display.sh',
    );
}

/**
 * WebDriver's key text as xdotool key strokes: characters and key codes one after the other;
 * a modifier code (Shift, Control, Alt, Meta) stays held for the keys after it until it comes
 * again or Key.Null releases every modifier, as in Element Send Keys. ('a', Key.Control, 'a'
 * gives ["0x61", "ctrl+0x61"].)
 */
export function keyStrokes(text) {
  const held = new Set();
  const strokes = [];
  for (const value of text) {
    if (value === Key.Null) held.clear();
    else if (!modifierKeys.has(value))
      strokes.push([...[...held].map((key) => modifierKeys.get(key)), keyName(value)].join('+'));
    else if (held.has(value)) held.delete(value);
    else held.add(value);
  }
  return strokes;
}

// Counts, in the page, the input events that reached it (and where the pointer last was).
// Installed once per document; a new document starts from zero with a new name.
const seenEventsScript = `
  if (!window.__inputSeen) {
    const seen = { document: Math.random().toString(36).slice(2), mousemove: 0, mousedown: 0, mouseup: 0, keyup: 0, pointer: null };
    for (const type of ['mousemove', 'mousedown', 'mouseup', 'keyup'])
      addEventListener(type, (event) => {
        seen[type] += 1;
        if (type === 'mousemove') seen.pointer = [event.clientX, event.clientY];
      }, { capture: true });
    window.__inputSeen = seen;
  }
  return { ...window.__inputSeen };`;

const seenEvents = (driver) => driver.executeScript(seenEventsScript, []);

/**
 * Runs one xdotool step, then waits (bounded) until the page has seen what the step makes, or
 * until another document has replaced the page (whose events can no longer be counted).
 */
async function stepAndWait(driver, args, arrived, what) {
  const before = await seenEvents(driver);
  await xdotool(args);
  return waitFor(
    async () => {
      const after = await seenEvents(driver);
      return after.document !== before.document || arrived(after, before) ? after : false;
    },
    { what: `the page to receive ${what}` },
  );
}

// Per program: its X window, and where its page's viewport begins in that window.
const programs = new WeakMap();

function programInput(app) {
  if (!programs.has(app)) programs.set(app, { window: findProgramWindow(app), offset: null });
  return programs.get(app);
}

async function pointerIsAt(windowId, [x, y]) {
  const window = shellValues(await xdotool(['getwindowgeometry', '--shell', windowId]));
  const pointer = shellValues(await xdotool(['getmouselocation', '--shell']));
  return pointer.X === window.X + x && pointer.Y === window.Y + y;
}

/**
 * Where the page's viewport begins in the window, in window pixels. GTK draws a frame around
 * the web view (under Xvfb the window is 10 pixels wider and taller than the page), so this is
 * measured once: the pointer moves to a spot of the window and the page reports where the
 * mouse event landed.
 */
function viewportOffset(app) {
  const input = programInput(app);
  input.offset ??= (async () => {
    const windowId = await input.window;
    const ratio = await app.driver.executeScript('return devicePixelRatio', []);
    const window = shellValues(await xdotool(['getwindowgeometry', '--shell', windowId]));
    const spot = [Math.floor(window.WIDTH / 2), Math.floor(window.HEIGHT / 2)];
    if (await pointerIsAt(windowId, spot)) spot[0] += 1;
    const seen = await stepAndWait(
      app.driver,
      ['mousemove', '--window', windowId, String(spot[0]), String(spot[1])],
      (after, before) => after.mousemove > before.mousemove,
      'a first pointer move',
    );
    if (!seen.pointer) throw new Error('the page was replaced while the pointer moved for the first time');
    const offset = {
      x: spot[0] - Math.round(seen.pointer[0] * ratio),
      y: spot[1] - Math.round(seen.pointer[1] * ratio),
    };
    if (![offset.x, offset.y].every((value) => value >= 0 && value < 100))
      throw new Error(`the page saw the pointer at ${seen.pointer} after a move to ${spot} of the window`);
    return offset;
  })().catch((error) => {
    input.offset = null;
    throw error;
  });
  return input.offset;
}

/** Moves the pointer to a point of the viewport (CSS pixels) and waits until the page sees it there. */
async function movePointer(app, { x, y, ratio }) {
  const windowId = await programInput(app).window;
  const offset = await viewportOffset(app);
  const target = [Math.round(x * ratio), Math.round(y * ratio)];
  const spot = [offset.x + target[0], offset.y + target[1]];
  // Without a move there is no event to wait for: the pointer is already there.
  if (await pointerIsAt(windowId, spot)) return;
  // The page can sit half a pixel into the window (under the title bar), so the pixel it reports
  // for a move may be rounded the other way than the one the offset was measured with.
  const landed = (pointer) =>
    pointer && Math.abs(Math.round(pointer[0] * ratio) - target[0]) <= 1 && Math.abs(Math.round(pointer[1] * ratio) - target[1]) <= 1;
  await stepAndWait(
    app.driver,
    ['mousemove', '--window', windowId, String(spot[0]), String(spot[1])],
    (after, before) => after.mousemove > before.mousemove && landed(after.pointer),
    `the pointer at ${target}`,
  );
}

// Scrolls the element into view and answers the centre of its first box in the viewport (the
// point WebDriver's Element Click uses), or why it cannot be clicked there.
const elementCentreScript = `
  const [target] = arguments;
  const element = typeof target === 'string' ? document.querySelector(target) : target;
  if (!element) return { failure: 'no element matches ' + target };
  element.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
  const box = element.getClientRects()[0];
  if (!box) return { failure: 'the element is not rendered' };
  const left = Math.max(box.left, 0), top = Math.max(box.top, 0);
  const x = Math.floor(left + (Math.min(box.right, innerWidth) - left) / 2);
  const y = Math.floor(top + (Math.min(box.bottom, innerHeight) - top) / 2);
  const hit = document.elementFromPoint(x, y);
  if (!hit || !(hit === element || element.contains(hit)))
    return { failure: 'the click would land on ' + (hit ? hit.outerHTML.slice(0, 120) : 'nothing') };
  return { x, y, ratio: devicePixelRatio };`;

async function viewportPoint(driver, origin) {
  if (origin === 'viewport') return { x: 0, y: 0, ratio: await driver.executeScript('return devicePixelRatio', []) };
  const point = await driver.executeScript(elementCentreScript, [origin]);
  if (point.failure) throw new Error(`cannot point at ${JSON.stringify(origin)}: ${point.failure}`);
  return point;
}

// Whether the element is still at the point (the page may have moved it meanwhile).
const elementIsAtScript = `
  const [target, x, y] = arguments;
  const element = typeof target === 'string' ? document.querySelector(target) : target;
  const hit = document.elementFromPoint(x, y);
  return Boolean(element && hit && (hit === element || element.contains(hit)));`;

/** A pointerMove action; an element that moves before the pointer reaches it is pointed at again. */
async function movePointerTo(app, { origin = 'viewport', x = 0, y = 0 }) {
  for (let attempt = 1; ; attempt += 1) {
    const point = await viewportPoint(app.driver, origin);
    const spot = { x: point.x + x, y: point.y + y, ratio: point.ratio };
    await movePointer(app, spot);
    if (origin === 'viewport' || (await app.driver.executeScript(elementIsAtScript, [origin, spot.x, spot.y]))) return;
    if (attempt === 3) throw new Error(`${JSON.stringify(origin)} kept moving away from the pointer`);
  }
}

// W3C pointer buttons (0 left, 1 middle, 2 right) as X buttons.
function xButton(button = 0) {
  const buttons = ['1', '2', '3'];
  if (!(button in buttons)) throw new Error(`unknown pointer button ${button}`);
  return buttons[button];
}

/**
 * Performs pointer actions in the shape of WebDriver's pointer input source:
 * `{ type: 'pointerMove', origin: 'viewport' | <CSS selector> | <element reference>, x, y }`
 * (x, y in CSS pixels from the viewport's corner or the element's centre), and
 * `{ type: 'pointerDown' | 'pointerUp', button }` with W3C button numbers.
 */
export async function performPointerActions(app, actions) {
  // Measured before any element is scrolled into view (scrolling makes mouse events of its own).
  await viewportOffset(app);
  for (const action of actions) {
    if (action.type === 'pointerMove') await movePointerTo(app, action);
    else if (action.type === 'pointerDown') {
      const button = xButton(action.button);
      await stepAndWait(app.driver, ['mousedown', button], (a, b) => a.mousedown > b.mousedown, 'the button press');
    } else if (action.type === 'pointerUp') {
      const button = xButton(action.button);
      await stepAndWait(app.driver, ['mouseup', button], (a, b) => a.mouseup > b.mouseup, 'the button release');
    } else {
      throw new Error(`unknown pointer action ${action.type}`);
    }
  }
}

/** WebDriver's Element Click: a real left click on the centre of the element. */
export function clickElement(app, target) {
  return performPointerActions(app, [
    { type: 'pointerMove', origin: target },
    { type: 'pointerDown', button: 0 },
    { type: 'pointerUp', button: 0 },
  ]);
}

/** Gives the program's window the keyboard focus unless it has it (no window manager does). */
async function focusProgram(app) {
  const windowId = await programInput(app).window;
  if ((await focusedWindow().catch(() => '')) !== windowId) await focusWindow(windowId);
}

/**
 * Types keys into the program's window in the way of WebDriver's key input and returns when
 * the page has received them: each argument is text with WebDriver key codes (see Key), e.g.
 * pressKeys(app, Key.Tab, 'https://localhost', Key.Enter). When a key replaces the document
 * (a reload, a full navigation), the keys after it may get lost: end the call there.
 */
export async function pressKeys(app, ...texts) {
  const text = texts.join('');
  const strokes = keyStrokes(text);
  if (strokes.length === 0) return;
  await checkTypable(text);
  await focusProgram(app);
  // Every key of a stroke ("ctrl+0x61" is two) comes up once the page has handled it.
  const keys = strokes.reduce((sum, stroke) => sum + stroke.split('+').length, 0);
  const arrived = (after, before) => after.keyup - before.keyup >= keys;
  await stepAndWait(app.driver, ['key', '--delay', '15', ...strokes], arrived, `${keys} key(s)`);
}

/**
 * Focuses the element as WebDriver does (the caret at the end of a text field). An element that
 * cannot take the focus yet (inside a panel that is still opening, so still hidden) is tried
 * again until it can, bounded.
 */
async function focusElement(app, target) {
  let refusal = '';
  const focused = async () => {
    refusal = await app.driver.executeScript(
      `const [target] = arguments;
       const element = typeof target === 'string' ? document.querySelector(target) : target;
       if (!element) return 'no element matches ' + target;
       element.focus();
       if (document.activeElement !== element) return 'the element cannot take the focus';
       try { element.setSelectionRange?.(element.value.length, element.value.length); } catch {}
       return '';`,
      [target],
    );
    return refusal === '';
  };
  await waitFor(focused, { timeoutMs: 5000, what: `the focus on ${JSON.stringify(target)}` }).catch(() => {
    throw new Error(`cannot send keys to ${JSON.stringify(target)}: ${refusal}`);
  });
}

/** WebDriver's Element Send Keys: focuses the element, then types the keys. */
export async function sendKeys(app, target, ...texts) {
  await focusElement(app, target);
  await pressKeys(app, ...texts);
}

/** Types `text` into a text field in place of its value and waits until the field holds it. */
export async function typeInto(app, target, text) {
  const value = () =>
    app.driver.executeScript(
      `const [target] = arguments;
       return (typeof target === 'string' ? document.querySelector(target) : target)?.value ?? null;`,
      [target],
    );
  await sendKeys(app, target, Key.Control + 'a' + Key.Null, Key.Backspace, text);
  await waitFor(async () => (await value()) === text, { timeoutMs: 3000, what: `${JSON.stringify(text)} in the field` }).catch(
    async (error) => {
      throw new Error(`${error.message}; it holds ${JSON.stringify(await value())}`);
    },
  );
}

/**
 * Focuses the element and presses one key that ends the page (a restart of the program), so
 * nothing waits for the page to report the key: the page that would report it is gone.
 */
export async function sendLastKey(app, target, key) {
  await focusElement(app, target);
  await focusProgram(app);
  await xdotool(['key', keyName(key)]);
}
