// Writes one document per build flavour from the template index.html, filling in
// the flavour's values from build-settings/<flavour>.json. The Angular build picks
// the file of its configuration (see angular.json), so the preconnect hint always
// names the service address the flavour talks to.
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const settingsDir = join(root, 'build-settings');
const outDir = join(root, '.generated');

const escapeAttribute = (text) =>
  text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

function checkServiceUrl(flavour, value) {
  let url;
  try {
    url = new URL(value);
  } catch {
    throw new Error(`${flavour}: serviceUrl is not an address: ${value}`);
  }
  if (url.protocol !== 'https:' || url.origin !== value) {
    throw new Error(`${flavour}: serviceUrl must be an https origin without a trailing slash: ${value}`);
  }
}

function renderIndex(template, flavour, settings) {
  checkServiceUrl(flavour, settings.serviceUrl);
  const html = template.replace(/\{\{\s*(\w+)\s*\}\}/g, (_, key) => {
    const value = settings[key];
    if (typeof value !== 'string') {
      throw new Error(`${flavour}: index.html uses {{${key}}}, which is not a string setting`);
    }
    return escapeAttribute(value);
  });
  return html;
}

function main() {
  const template = readFileSync(join(root, 'index.html'), 'utf8');
  mkdirSync(outDir, { recursive: true });
  for (const file of readdirSync(settingsDir).filter((name) => name.endsWith('.json'))) {
    const flavour = file.slice(0, -'.json'.length);
    const settings = JSON.parse(readFileSync(join(settingsDir, file), 'utf8'));
    writeFileSync(join(outDir, `index.${flavour}.html`), renderIndex(template, flavour, settings));
  }
}

main();
