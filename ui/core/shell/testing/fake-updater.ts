import { ProgramUpdater, UpdateOffer } from '../platform-types';

/** An offer as the program's updater describes one. */
export function updateOffer(version = '2.5.3', handedOver = false): UpdateOffer {
  return { rid: 7, currentVersion: '2.5.2', version, rawJson: { version }, handedOver };
}

/**
 * The program's updater for tests: records what the page asks of it, and the test decides
 * what the update endpoint offers and how installing ends.
 */
export class FakeUpdater implements ProgramUpdater {
  /** In order: "check", "install <version>", "restart". */
  readonly calls: string[] = [];
  /** Answers every check; by default there is no update. */
  checkAnswer: () => Promise<UpdateOffer | null> = async () => null;
  /** Ends every installation; by default the program keeps running with the new release. */
  installAnswer: () => Promise<void> = async () => undefined;

  check(): Promise<UpdateOffer | null> {
    this.calls.push('check');
    return this.checkAnswer();
  }

  downloadAndInstall(offer: UpdateOffer): Promise<void> {
    this.calls.push(`install ${offer.version}`);
    return this.installAnswer();
  }

  async restart(): Promise<void> {
    this.calls.push('restart');
  }
}
