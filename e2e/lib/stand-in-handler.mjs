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
