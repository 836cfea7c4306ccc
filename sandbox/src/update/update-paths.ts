/** Where the program's update endpoint looks: a static manifest and the release files beside it. */

export const UPDATE_PREFIX = '/tarnwell-orvane-desktop';
export const MANIFEST_PATH = `${UPDATE_PREFIX}/update.json`;
const RELEASES_PREFIX = `${UPDATE_PREFIX}/releases`;

/** Versions and file names become path segments as they are, so they keep to these characters. */
export const PATH_SEGMENT = /^[A-Za-z0-9][A-Za-z0-9._+-]*$/;

export function releasePath(version: string, name: string): string {
  return `${RELEASES_PREFIX}/${version}/${name}`;
}

export function isUpdatePath(path: string): boolean {
  return path.startsWith(`${UPDATE_PREFIX}/`);
}
