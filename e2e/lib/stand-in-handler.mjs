// Makes a recording script the desktop's default handler for web, mail and telephone
// addresses (the standard XDG way: a desktop entry and mimeapps.list in the user's
// folders), so tests can see what the program hands to "the browser". With `types` it
// handles those content types instead (for files, such as a Debian package).
import fs from 'node:fs/promises';
import path from 'node:path';

export async function installStandInHandler(dirs, { schemes = ['http', 'https', 'mailto', 'tel'], types, exec } = {}) {
  const record = path.join(dirs.home, 'opened.txt');
  const script = path.join(dirs.home, 'stand-in-handler.sh');
  await fs.writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`, { mode: 0o755 });
  const applications = path.join(dirs.data, 'applications');
  await fs.mkdir(applications, { recursive: true });
  const mimeTypes = types ?? schemes.map((scheme) => `x-scheme-handler/${scheme}`);
  await fs.writeFile(
    path.join(applications, 'orvane-test-handler.desktop'),
    ['[Desktop Entry]', 'Type=Application', 'Name=Test Handler', `Exec=${exec ?? script} %u`, 'NoDisplay=true',
      `MimeType=${mimeTypes.join(';')};`, ''].join('\n'),
  );
  await fs.writeFile(
    path.join(dirs.config, 'mimeapps.list'),
    ['[Default Applications]', ...mimeTypes.map((type) => `${type}=orvane-test-handler.desktop`), ''].join('\n'),
  );
  return {
    async opened() {
      try {
        return (await fs.readFile(record, 'utf8')).split('\n').filter(Boolean);
      } catch {
        return [];
      }
    },
  };
}

const webTypes = ['x-scheme-handler/http', 'x-scheme-handler/https'];

/**
 * Takes the machine's web browsers away from the user of `dirs` the standard way: the user's
 * mimeapps.list removes every association of the system's programs with web addresses (a
 * browser that a test machine has installed, with its desktop entry indexed).
 */
export async function removeSystemBrowsers(dirs) {
  const browsers = new Set();
  for (const folder of ['/usr/local/share/applications', '/usr/share/applications']) {
    const names = await fs.readdir(folder).catch(() => []);
    for (const name of names.filter((n) => n.endsWith('.desktop') || n === 'mimeinfo.cache')) {
      const text = await fs.readFile(path.join(folder, name), 'utf8').catch(() => '');
      for (const line of text.split('\n')) {
        const [key, value = ''] = line.split('=', 2);
        if (key === 'MimeType' && webTypes.some((type) => value.split(';').includes(type))) browsers.add(name);
        if (webTypes.includes(key)) value.split(';').filter(Boolean).forEach((entry) => browsers.add(entry));
      }
    }
  }
  const list = [...browsers].map((name) => `${name};`).join('');
  const removed = ['[Removed Associations]', ...webTypes.map((type) => `${type}=${list}`), ''];
  await fs.writeFile(path.join(dirs.config, 'mimeapps.list'), removed.join('\n'));
}
