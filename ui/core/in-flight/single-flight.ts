export interface SingleFlightOptions<T> {
  /**
   * Whether an outcome answers later calls too, without a new run, until `forget()`: a
   * failed refresh, say, that must not be tried again before something has changed.
   */
  keep?(outcome: T): boolean;
}

/**
 * One run of a piece of work, shared by everyone who asks for it while it is on its way: they
 * all get its outcome, or its failure. Once it has ended, the next call starts a new run.
 */
export class SingleFlight<T> {
  private current: Promise<T> | null = null;

  constructor(private readonly options: SingleFlightOptions<T> = {}) {}

  /**
   * Joins the run on its way, or starts `work` at once (within this call, so that a second
   * call in the same turn of the event loop joins it).
   */
  run(work: () => Promise<T>): Promise<T> {
    if (this.current !== null) return this.current;
    const run = (async () => work())();
    this.current = run;
    run.then(
      (outcome) => {
        if (this.current === run && !this.options.keep?.(outcome)) this.current = null;
      },
      () => {
        if (this.current === run) this.current = null;
      },
    );
    return run;
  }

  /** The next call starts a new run, even while this one is on its way or its outcome is kept. */
  forget(): void {
    this.current = null;
  }
}
