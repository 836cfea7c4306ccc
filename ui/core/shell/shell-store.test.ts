import { ShellStore } from './shell-store';
import { FakeBridge } from './testing/fake-bridge';

type Args = Record<string, unknown>;

/**
 * The program's settings store behind the bridge: handle 3, entries in a map. `writeDelayMs`
 * makes writes land late, as a busy shell worker would.
 */
function storeBridge(entries = new Map<string, unknown>(), writeDelayMs = 0): FakeBridge {
  const lateWrite = () => new Promise((resolve) => setTimeout(resolve, writeDelayMs));
  const operations: Record<string, (args: Args) => unknown> = {
    'store:open': () => 3,
    'store:get': ({ key }) => [entries.get(key as string) ?? null, entries.has(key as string)],
    'store:set': async ({ key, value }) => {
      await lateWrite();
      entries.set(key as string, value);
      return null;
    },
    'store:delete': async ({ key }) => {
      await lateWrite();
      return entries.delete(key as string);
    },
    'store:entries': () => [...entries],
  };
  const checked: Record<string, (args: Args) => unknown> = {};
  for (const [command, operation] of Object.entries(operations)) {
    checked[command] = (args) => {
      if (command !== 'store:open' && args['rid'] !== 3) throw `store resource id ${String(args['rid'])} not found`;
      return operation(args);
    };
  }
  return new FakeBridge(checked);
}

async function openStore(): Promise<ShellStore> {
  const store = new ShellStore();
  await store.open();
  return store;
}

afterEach(() => FakeBridge.remove());

describe('ShellStore', () => {
  it('opens "store.json" with automatic saving, and is open only once the shell answered', async () => {
    const bridge = storeBridge();
    const store = new ShellStore();
    expect(store.isOpen()).toBe(false);

    await store.open();
    expect(store.isOpen()).toBe(true);
    expect(bridge.calls).toEqual([{ command: 'store:open', args: { path: 'store.json', options: { autoSave: true } } }]);
  });

  it('stays closed when the shell cannot open the store', async () => {
    new FakeBridge({ 'store:open': () => Promise.reject('cannot resolve the data folder') });
    const store = new ShellStore();
    await expect(store.open()).rejects.toBe('cannot resolve the data folder');
    expect(store.isOpen()).toBe(false);
  });

  it('reads its own writes even when the shell answers them late', async () => {
    storeBridge(new Map(), 20);
    const store = await openStore();

    store.set('oidc.access_token', 'a-1');
    store.remove('oidc.nonce');
    store.set('oidc.nonce', 'n-2');
    expect(await store.get('oidc.access_token')).toBe('a-1');
    expect(await store.getAll()).toEqual({ 'oidc.access_token': 'a-1', 'oidc.nonce': 'n-2' });
  });

  it('gets undefined for a missing entry and null for one stored as null', async () => {
    storeBridge(new Map([['oidc.id_token', null]]));
    const store = await openStore();
    expect(await store.get('oidc.missing')).toBeUndefined();
    expect(await store.get('oidc.id_token')).toBeNull();
  });

  it('does not report a failed write, and later calls still go out', async () => {
    const bridge = storeBridge();
    const store = await openStore();
    bridge.answer('store:set', () => Promise.reject('disk full'));
    bridge.answer('store:delete', () => Promise.reject('disk full'));

    expect(store.set('baseURL', 'https://app.example.org')).toBeUndefined();
    expect(store.remove('baseURL')).toBeUndefined();
    expect(await store.get('baseURL')).toBeUndefined();
    expect(bridge.commands()).toEqual(['store:open', 'store:set', 'store:delete', 'store:get']);
  });
});
