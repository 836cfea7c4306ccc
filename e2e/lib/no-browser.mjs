// A desktop without a web browser for one test's user: nothing can open web addresses.
import fs from 'node:fs/promises';
import path from 'node:path';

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
