// The program as a screen reader sees it: its accessibility tree on AT-SPI, read through
// Debian's pyatspi (lib/accessibility-tree.py). A test's own session bus starts the
// accessibility bus on demand (at-spi2-core); the program and the reader are both pointed at
// it by address, so that neither finds a stale one of an earlier test on the same X display.
import { execFile } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { waitFor } from './processes.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const reader = path.join(here, 'accessibility-tree.py');
// Debian's interpreter: its python3-pyatspi is not on the PATH's Python.
const python = '/usr/bin/python3';
export const programName = 'tarnwell-orvane';
// The program's application id, which also begins the bus name of its web process.
const applicationId = 'com.tarnwell.quickactions';

/** The address of the accessibility bus of the session `bus`, started on demand. */
export async function accessibilityBusAddress(bus) {
  const { stdout } = await run(
    'dbus-send',
    ['--session', '--print-reply=literal', '--dest=org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus.GetAddress'],
    { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address }, timeout: 10000 },
  );
  return stdout.trim();
}

/**
 * What the program needs to show itself on that accessibility bus: the harness's switch that
 * keeps other tests' programs off it removed, and the C locale, so that GTK's own names
 * ("Close") do not depend on the machine's language.
 */
export const accessibleProgramEnvironment = (address) => ({
  AT_SPI_BUS_ADDRESS: address,
  NO_AT_BRIDGE: undefined,
  LC_ALL: 'C.UTF-8',
  LANGUAGE: undefined,
});

async function read(address, args) {
  const { stdout } = await run(python, [reader, ...args], {
    env: { ...process.env, AT_SPI_BUS_ADDRESS: address },
    timeout: 20000,
  });
  return JSON.parse(stdout);
}

/** The program's accessible tree, or null while it is not on the bus. */
export async function accessibleTree(address) {
  return (await read(address, ['tree', programName])).application;
}

/** Every node of `tree` (depth first) that `test` accepts. */
export function findNodes(tree, test) {
  const found = [];
  const visit = (node) => {
    if (test(node)) found.push(node);
    node.children.forEach(visit);
  };
  if (tree) visit(tree);
  return found;
}

/**
 * The program's web page as a screen reader reads it: the tree that WebKit's web process puts
 * on the accessibility bus (see lib/accessibility-tree.py), or null while there is none. Each
 * node has role, name, text, computedRole and xmlRoles (the web roles), shown and children.
 */
export async function accessiblePage(address) {
  return (await read(address, ['page', applicationId])).page;
}

/** Waits until the program's tree satisfies `check` (which answers a value or false). */
export function waitForTree(address, check, options) {
  return waitForReading(() => accessibleTree(address), check, { what: 'the accessibility tree', ...options });
}

/** Waits until the page's tree (see accessiblePage) satisfies `check`. */
export function waitForPage(address, check, options) {
  return waitForReading(() => accessiblePage(address), check, { what: "the page's accessibility tree", ...options });
}

function waitForReading(readTree, check, { timeoutMs = 20000, what }) {
  let last;
  return waitFor(
    async () => {
      last = await readTree();
      return check(last);
    },
    { timeoutMs, intervalMs: 250, what },
  ).catch((error) => {
    error.message += `\nthe tree last seen:\n${JSON.stringify(last, null, 1)?.slice(0, 20000)}`;
    throw error;
  });
}

/** Presses the shown object of that role and name (AT-SPI's first action, doAction(0)). */
export async function pressAccessible(address, role, name) {
  const { pressed } = await read(address, ['press', programName, role, name]);
  if (!pressed) throw new Error(`no shown ${role} named "${name}" to press`);
}
