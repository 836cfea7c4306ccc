// For the tests of this folder only, which check what travels over the program's bridge.
// Tests elsewhere use the fake platform and never see the bridge.

type Args = Record<string, unknown>;
type Operation = (args: Args) => unknown;

const globals = globalThis as Record<string, unknown>;

/**
 * The shell's end of the bridge for one test: answers the operations given to it, records
 * every call as the shell would receive it (arguments travel as JSON, a channel as its id),
 * and delivers channel and event messages. Failures reach the page as plain strings, as from
 * the real bridge; an operation it was not given is refused.
 */
export class FakeBridge {
  readonly calls: { command: string; args: Args }[] = [];
  private readonly callbacks = new Map<number, (message: unknown) => void>();
  private nextCallback = 1;

  constructor(private readonly operations: Record<string, Operation> = {}) {
    globals['__TARNWELL_IPC__'] = {
      invoke: async (command: string, args: Args = {}) => {
        const received = JSON.parse(JSON.stringify(args)) as Args;
        this.calls.push({ command, args: received });
        const operation = this.operations[command];
        if (!operation) throw `${command} not allowed`;
        return operation(received);
      },
      registerCallback: (callback: (message: unknown) => void) => {
        const id = this.nextCallback++;
        this.callbacks.set(id, callback);
        return id;
      },
      unregisterCallback: (id: number) => this.callbacks.delete(id),
    };
  }

  /** Takes the bridge off the page again; for afterEach. */
  static remove(): void {
    delete globals['__TARNWELL_IPC__'];
  }

  /** Answers `command` from now on with `operation`. */
  answer(command: string, operation: Operation): void {
    this.operations[command] = operation;
  }

  commands(): string[] {
    return this.calls.map(({ command }) => command);
  }

  argsOf(command: string): Args {
    return this.calls.find((call) => call.command === command)!.args;
  }

  /** How many callbacks (channels, event handlers) the page has registered and not yet removed. */
  get registeredCallbacks(): number {
    return this.callbacks.size;
  }

  /** Sends one message over the channel whose id the page passed as `streamChannel`. */
  sendOnChannel(args: Args, ...bytes: number[]): void {
    this.callbacks.get(args['streamChannel'] as number)?.(new Uint8Array(bytes));
  }

  /** Emits an event to the handler that the page passed when it subscribed (`event:listen`). */
  emit(event: string, payload: unknown): void {
    for (const { command, args } of this.calls) {
      if (command !== 'event:listen' || args['event'] !== event) continue;
      const handler = args['handler'] as number;
      this.callbacks.get(handler)?.({ event, id: handler, payload });
    }
  }
}
