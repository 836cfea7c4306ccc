import { invoke, ShellChannel } from './bridge';
import { ProgramUpdater, UpdateOffer } from './platform-types';

/** What the program reports over the channel while it downloads a release. */
export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** The program's updater and process control, over the bridge. */
export class ShellUpdater implements ProgramUpdater {
  check(): Promise<UpdateOffer | null> {
    return invoke<UpdateOffer | null>('updater:check', {});
  }

  async downloadAndInstall(offer: UpdateOffer): Promise<void> {
    // Nobody shows the progress, but the operation reports it over a channel of the page.
    const progress = new ShellChannel<DownloadEvent>();
    try {
      await invoke('updater:download_and_install', { rid: offer.rid, onEvent: progress });
    } finally {
      progress.close();
    }
  }

  async restart(): Promise<void> {
    await invoke('process:restart');
  }
}
