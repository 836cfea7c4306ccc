// Starts the real desktop program under WebKitWebDriver, each time with its own
// session bus and its own per-user folders, so tests never see each other's state.
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import WebDriver from 'webdriver';
import { freePort, startProcess, waitFor, waitForLine } from './processes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repositoryRoot = path.resolve(here, '../..');
export const programPath =
  process.env.ORVANE_BINARY ?? path.join(repositoryRoot, 'build/shell/tarnwell-orvane');
export const shellOrigin = 'tarnwell://localhost';

export async function startSessionBus() {
  const bus = startProcess('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1']);
  const [address] = await waitForLine(bus, /^\S+$/m);
  return { address: address.trim(), stop: () => bus.stop() };
}

// Whether some process holds `name` on the session bus.
export async function busNameHasOwner(bus, name) {
  const query = startProcess(
    'dbus-send',
    ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
      'org.freedesktop.DBus.NameHasOwner', `string:${name}`],
    { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address } },
  );
  await query.exited;
  return /boolean true/.test(query.output());
}

// Whether a program holds the application's name on the session bus.
export const programIsRunning = (bus) => busNameHasOwner(bus, 'com.tarnwell.quickactions');

export function waitForProgramExit(bus, timeoutMs = 15000) {
  return waitFor(async () => !(await programIsRunning(bus)), { timeoutMs, what: 'the program to exit' });
}

export async function makeUserHome() {
  const home = await fs.mkdtemp(path.join(os.tmpdir(), 'orvane-e2e-'));
  const dirs = {
    home,
    config: path.join(home, 'config'),
    data: path.join(home, 'data'),
    cache: path.join(home, 'cache'),
  };
  await Promise.all([dirs.config, dirs.data, dirs.cache].map((dir) => fs.mkdir(dir, { recursive: true })));
  return dirs;
}

// What the program needs to talk to a sandbox: its HTTP client trusts the sandbox's local
// authority (as the curl tool reads it), and its web view, where the page fetches the map's
// tiles itself, accepts exactly the sandbox's server certificate for localhost.
export function sandboxTrust(sandbox) {
  return { CURL_CA_BUNDLE: sandbox.caFile, ORVANE_WEBVIEW_TRUSTED_CERTIFICATE: sandbox.serverCertFile };
}

export function programEnvironment({ bus, dirs, extra = {} }) {
  return {
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: bus.address,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    NO_AT_BRIDGE: '1',
    ...extra,
  };
}

// Opens the program (the build's, or the file `binary`) through WebKitWebDriver and waits
// until the page reports that it is ready. Returns the WebDriver client and a stop() that ends
// everything it started.
export async function launchDesktop({ args = [], env = {}, bus: sharedBus, dirs: sharedDirs, binary = programPath } = {}) {
  const bus = sharedBus ?? (await startSessionBus());
  const dirs = sharedDirs ?? (await makeUserHome());
  const port = await freePort();
  const driverProcess = startProcess('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: programEnvironment({ bus, dirs, extra: env }),
  });
  // The program is WebKitWebDriver's child; one that outlives its session would hold the test
  // file's output pipes open (and the file's run with them), so it is ended with the test.
  let programs = [];
  const stopAll = async () => {
    programs = await childProcesses(driverProcess.child.pid).catch(() => programs);
    await driverProcess.stop();
    await waitForProgramExit(bus).catch(() => {});
    for (const pid of programs) {
      try {
        process.kill(pid, 'SIGKILL');
        console.error(`the program (process ${pid}) outlived its session: ended`);
      } catch {
        // ended with its session, as it should
      }
    }
    if (!sharedBus) await bus.stop();
    if (!sharedDirs) await fs.rm(dirs.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  };
  try {
    await waitFor(async () => (await fetch(`http://127.0.0.1:${port}/status`)).ok, {
      what: 'WebKitWebDriver',
    });
    const driver = await WebDriver.newSession({
      hostname: '127.0.0.1',
      port,
      logLevel: 'warn',
      connectionRetryCount: 0,
      connectionRetryTimeout: 60000,
      capabilities: {
        'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
      },
    });
    await waitForAppReady(driver);
    return {
      driver,
      bus,
      dirs,
      driverOutput: () => driverProcess.output(),
      driverPid: () => driverProcess.child.pid,
      async stop() {
        try {
          await driver.deleteSession();
        } catch {
          // the program may already be gone
        }
        await stopAll();
      },
    };
  } catch (error) {
    await stopAll();
    error.message += `\nWebKitWebDriver output:\n${driverProcess.output()}`;
    throw error;
  }
}

/** The processes that `pid` started (read from /proc): for WebKitWebDriver, the program. */
export async function childProcesses(pid) {
  const tasks = await fs.readdir(`/proc/${pid}/task`);
  const lists = await Promise.all(
    tasks.map((task) => fs.readFile(`/proc/${pid}/task/${task}/children`, 'utf8').catch(() => '')),
  );
  return lists.flatMap((list) => list.split(/\s+/).filter(Boolean).map(Number));
}

/** Gone, or a zombie that its parent has not collected yet. */
export async function processHasEnded(pid) {
  const stat = await fs.readFile(`/proc/${pid}/stat`, 'utf8').catch(() => null);
  return stat === null || /\) Z /.test(stat);
}

/**
 * Closes the program's window the way a user does (the end of the WebDriver session) and
 * waits until its process has ended. The program leaves the session bus before it joins its
 * workers and releases its objects, so what counts is the end of the process.
 */
export async function closeProgram(app, timeoutMs = 15000) {
  const programs = await childProcesses(app.driverPid());
  if (programs.length === 0) throw new Error('WebKitWebDriver has no program running');
  const closing = app.driver.deleteSession().catch(() => {});
  await waitFor(async () => (await Promise.all(programs.map(processHasEnded))).every(Boolean), {
    timeoutMs,
    what: 'the program to end',
  });
  await closing;
}

/** The path of the page the program shows. */
export const pagePath = (driver) => driver.executeScript('return location.pathname', []);

/**
 * Records in the page every address it goes to without a new document (path and query, in
 * order; a repeat of the last one is not recorded again), as the router moves on a link of the
 * program's scheme. A new document starts without the record: `recordedAddresses` is null then.
 */
export const recordAddresses = (driver) =>
  driver.executeScript(
    `if (window.__recordedAddresses) return;
     const seen = (window.__recordedAddresses = []);
     for (const method of ['pushState', 'replaceState']) {
       const original = history[method].bind(history);
       history[method] = (...args) => {
         original(...args);
         const address = location.pathname + location.search;
         if (seen[seen.length - 1] !== address) seen.push(address);
       };
     }`,
    [],
  );

export const recordedAddresses = (driver) => driver.executeScript('return window.__recordedAddresses ?? null', []);

// An address as the page reads it: the router writes a query value in its own encoding
// ("https:%2F%2Fhost" for "https%3A%2F%2Fhost"), which reads the same.
const readAddress = (address) => {
  const url = new URL(address, shellOrigin);
  return JSON.stringify([url.pathname, [...url.searchParams]]);
};

/**
 * Waits until the page, in the document that `recordAddresses` marked, has gone to `address`
 * (the same path and query values).
 */
export async function waitForAddressInPage(driver, address, { timeoutMs = 30000 } = {}) {
  let seen;
  await waitFor(
    async () => {
      seen = await recordedAddresses(driver);
      if (seen === null) throw new Error(`a new document was loaded on the way to ${address}`);
      return seen.map(readAddress).includes(readAddress(address));
    },
    { timeoutMs, what: `the page to go to ${address} in the same document` },
  ).catch((error) => {
    error.message += `
recorded: ${JSON.stringify(seen)}`;
    throw error;
  });
}

export function waitForAppReady(driver, timeoutMs = 20000) {
  return waitFor(
    () => driver.executeScript('return document.documentElement.dataset.appReady === "true"', []),
    { timeoutMs, what: 'the page to report ready' },
  );
}

/**
 * The desktop's colour preference ('prefer-dark', 'prefer-light' or 'default') for a program
 * started with these per-user folders, as GSettings' key-file backend keeps it; a running
 * program follows a change.
 */
export async function setDesktopColorScheme(dirs, scheme) {
  const keyfile = path.join(dirs.config, 'glib-2.0', 'settings', 'keyfile');
  await fs.mkdir(path.dirname(keyfile), { recursive: true });
  await fs.writeFile(keyfile, `[org/gnome/desktop/interface]\ncolor-scheme='${scheme}'\n`);
}
