// A Secret Service (GNOME Keyring) on a test's own session bus, with an unlocked login
// keyring in the test's own data folder.
import fs from 'node:fs/promises';
import path from 'node:path';
import { busNameHasOwner } from './desktop.mjs';
import { startProcess, waitFor } from './processes.mjs';

export async function startKeyring({ bus, dirs }) {
  const runtime = path.join(dirs.home, 'runtime');
  await fs.mkdir(runtime, { recursive: true, mode: 0o700 });
  const env = {
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: bus.address,
    XDG_DATA_HOME: dirs.data,
    XDG_RUNTIME_DIR: runtime,
  };
  const login = startProcess('gnome-keyring-daemon', ['--login'], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  login.child.stdin.end('orvane-test');
  await login.exited;
  const start = startProcess('gnome-keyring-daemon', ['--start', '--components=secrets'], { env });
  await start.exited;
  // The program asks for the Secret Service once at start: it must be on the bus by then.
  await waitFor(() => busNameHasOwner(bus, 'org.freedesktop.secrets'), { what: 'the Secret Service on the bus' });
  return { env: { XDG_RUNTIME_DIR: runtime } };
}
