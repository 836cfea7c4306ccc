import { ShellUpdater } from './shell-updater';
import { FakeBridge } from './testing/fake-bridge';
import { updateOffer } from './testing/fake-updater';

afterEach(() => FakeBridge.remove());

describe('ShellUpdater', () => {
  it('checks without options, installs by the offer handle with a progress channel, and restarts', async () => {
    const offer = updateOffer('2.5.3');
    const bridge = new FakeBridge({
      'updater:check': () => offer,
      'updater:download_and_install': () => null,
      'process:restart': () => null,
    });
    const updater = new ShellUpdater();

    expect(await updater.check()).toEqual(offer);
    await updater.downloadAndInstall(offer);
    await updater.restart();

    expect(bridge.commands()).toEqual(['updater:check', 'updater:download_and_install', 'process:restart']);
    expect(bridge.argsOf('updater:check')).toEqual({});
    expect(bridge.argsOf('updater:download_and_install')).toEqual({ rid: offer.rid, onEvent: expect.any(Number) });
    expect(bridge.registeredCallbacks).toBe(0);
  });

  it('passes a failed installation on and still closes its channel', async () => {
    const bridge = new FakeBridge({ 'updater:download_and_install': () => Promise.reject('signature mismatch') });

    await expect(new ShellUpdater().downloadAndInstall(updateOffer())).rejects.toBe('signature mismatch');
    expect(bridge.registeredCallbacks).toBe(0);
  });
});
