// A session bus on which no service can be started on demand: the desktop offers no
// Secret Service (and nothing else that the system's service files would activate), as on
// a machine without a keyring. The standard session bus would start GNOME Keyring on the
// first request, which then waits for a password prompt that nobody answers.
// `refusedNames` are names that no connection may own on it, as a bus whose policy forbids them.
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { startProcess, waitForLine } from './processes.mjs';

const config = (refusedNames) => `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <policy context="mandatory">
${refusedNames.map((name) => `    <deny own="${name}"/>`).join('\n')}
  </policy>
</busconfig>
`;

export async function startBareSessionBus({ refusedNames = [] } = {}) {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'orvane-bus-'));
  const file = path.join(folder, 'session.conf');
  await fs.writeFile(file, config(refusedNames));
  const bus = startProcess('dbus-daemon', [`--config-file=${file}`, '--nofork', '--nopidfile', '--print-address=1']);
  const [address] = await waitForLine(bus, /^\S+$/m);
  return {
    address: address.trim(),
    async stop() {
      await bus.stop();
      await fs.rm(folder, { recursive: true, force: true });
    },
  };
}
