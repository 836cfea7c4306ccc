// Moves the keyboard focus away from the program's window and back, on the X display the
// tests run on (xvfb-run, no window manager), through xdotool. GTK notices the change of
// focus and the shell reports it to the page as "window://blur" and "window://focus".
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { childProcesses } from './desktop.mjs';
import { waitFor } from './processes.mjs';

const run = promisify(execFile);
const windowIdPattern = /^\d+$/;

/** Runs xdotool on the display of the tests (or `display`) and answers its output. */
export async function xdotool(args, { display } = {}) {
  const env = display === undefined ? process.env : { ...process.env, DISPLAY: display };
  const { stdout } = await run('xdotool', args, { env, timeout: 10000 });
  return stdout.trim();
}

/**
 * The X window id (decimal string) of the program's main window, for a program opened with
 * launchDesktop: the window that the program, a child of WebKitWebDriver, shows.
 */
export async function findProgramWindow(app, { display, timeoutMs = 10000 } = {}) {
  return waitFor(
    async () => {
      for (const pid of await childProcesses(app.driverPid())) {
        const found = await xdotool(['search', '--onlyvisible', '--pid', String(pid), '--name', '^Tarnwell Orvane$'], {
          display,
        }).catch(() => '');
        const [id] = found.split('\n').filter((line) => windowIdPattern.test(line));
        if (id) return id;
      }
      return false;
    },
    { timeoutMs, what: "the program's window on the X display" },
  );
}

/** Which window holds the keyboard focus now (decimal id). */
export const focusedWindow = ({ display } = {}) => xdotool(['getwindowfocus', '-f'], { display });

/**
 * Takes the keyboard focus away from the window `windowId`: the pointer moves to a spot of
 * the display that the window does not cover, then the root window gets the focus. (With
 * the focus on the root window, X hands the keys to the window under the pointer, and GTK
 * rightly counts its window as still active while the pointer is over it.)
 */
export async function blurWindow(windowId, { display } = {}) {
  const [x, y] = await spotOutside(checkedId(windowId), { display });
  await movePointer(x, y, { display });
  const root = await xdotool(['search', '--maxdepth', '0', '--name', ''], { display });
  await xdotool(['windowfocus', '--sync', root.split('\n')[0]], { display });
}

async function spotOutside(windowId, { display }) {
  const geometry = shellValues(await xdotool(['getwindowgeometry', '--shell', windowId], { display }));
  const [width, height] = (await xdotool(['getdisplaygeometry'], { display })).split(/\s+/).map(Number);
  const covered = ([x, y]) =>
    x >= geometry.X && x < geometry.X + geometry.WIDTH && y >= geometry.Y && y < geometry.Y + geometry.HEIGHT;
  const corners = [
    [width - 1, height - 1],
    [0, height - 1],
    [width - 1, 0],
    [0, 0],
  ];
  const spot = corners.find((corner) => !covered(corner));
  if (!spot) throw new Error('the window covers the whole display: no spot to leave the pointer on');
  return spot;
}

// xdotool's --sync waits for a motion that never comes when the pointer is there already.
async function movePointer(x, y, { display }) {
  const { X, Y } = shellValues(await xdotool(['getmouselocation', '--shell'], { display }));
  if (X !== x || Y !== y) await xdotool(['mousemove', '--sync', String(x), String(y)], { display });
}

/** The KEY=value lines of xdotool's --shell output, as numbers. */
export const shellValues = (text) =>
  Object.fromEntries(
    text
      .split('\n')
      .map((line) => line.split('='))
      .map(([key, value]) => [key, Number(value)]),
  );

function checkedId(windowId) {
  if (!windowIdPattern.test(String(windowId))) throw new Error(`not an X window id: ${windowId}`);
  return String(windowId);
}

/** Gives the keyboard focus to the window `windowId` (from findProgramWindow). */
export async function focusWindow(windowId, { display } = {}) {
  await xdotool(['windowfocus', '--sync', checkedId(windowId)], { display });
}

/** Takes the keyboard focus away from `windowId`, then gives it back. */
export async function refocusWindow(windowId, options = {}) {
  await blurWindow(windowId, options);
  await focusWindow(windowId, options);
}
