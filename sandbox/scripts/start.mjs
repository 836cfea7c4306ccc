// `npm start`: transpiles the TypeScript sources into dist/main.mjs with esbuild (a fraction of a
// second), then runs that module in this process. Plain Node loads the dependencies much faster
// than a TypeScript loader hooked into every import would.
import { build, stop } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const target = path.join(root, 'dist', 'main.mjs');

const result = await build({
  entryPoints: [path.join(root, 'src', 'main.ts')],
  bundle: true,
  packages: 'external',
  platform: 'node',
  format: 'esm',
  target: 'node20',
  write: false,
  sourcemap: 'inline',
  logLevel: 'warning',
});
await stop();

// Several sandboxes may start at once: each writes a file of its own and renames it into place.
fs.mkdirSync(path.dirname(target), { recursive: true });
const temporary = `${target}.${process.pid}.tmp`;
fs.writeFileSync(temporary, result.outputFiles[0].contents);
fs.renameSync(temporary, target);

await import(pathToFileURL(target).href);
