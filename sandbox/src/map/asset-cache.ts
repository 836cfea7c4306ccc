import fs from 'node:fs/promises';
import path from 'node:path';
import { writeAtomically } from '../state.ts';

/**
 * Generated map files, made once and kept in the state folder: glyphs and sprites need a
 * canvas and a font, which cost about a second to load, so only the first request for each
 * file after a fresh checkout (or a new generator version in its name) pays for it. Several
 * sandboxes may share the folder; each writes a file of its own and renames it into place.
 */
export class AssetCache {
  private readonly inMemory = new Map<string, Promise<Buffer>>();

  constructor(private readonly folder: string) {}

  /** The file `name` (a relative path), made by `create` when it is not there yet. */
  get(name: string, create: () => Promise<Uint8Array>): Promise<Buffer> {
    let pending = this.inMemory.get(name);
    if (!pending) {
      pending = this.readOrCreate(path.join(this.folder, name), create);
      // A failed attempt is not remembered: the next request tries again.
      pending.catch(() => this.inMemory.delete(name));
      this.inMemory.set(name, pending);
    }
    return pending;
  }

  private async readOrCreate(file: string, create: () => Promise<Uint8Array>): Promise<Buffer> {
    try {
      return await fs.readFile(file);
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'ENOENT') throw error;
    }
    const content = Buffer.from(await create());
    await fs.mkdir(path.dirname(file), { recursive: true, mode: 0o700 });
    await writeAtomically(file, content, 0o644);
    return content;
  }
}
