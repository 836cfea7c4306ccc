// The page's typed end of the shell bridge. Every call to the shell goes through here;
// only the desktop platform of this folder uses it, the rest of the user interface asks
// the platform object.
import { Unsubscribe } from './platform-types';

/** The transport that the shell defines on the page's global object before our scripts run. */
interface ShellIpc {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  registerCallback(callback: (message: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

const shellIpc = (): ShellIpc | undefined => (globalThis as { __TARNWELL_IPC__?: ShellIpc }).__TARNWELL_IPC__;

function requireIpc(): ShellIpc {
  const ipc = shellIpc();
  if (!ipc) throw new Error('the desktop shell is not available');
  return ipc;
}

/** Calls one shell operation ("service:operation"); rejects with the shell's error message. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await requireIpc().invoke(command, args)) as T;
}

/**
 * A stream of messages from the shell for one operation (a response body, update
 * progress). Passed as an argument, it travels as its id; messages arrive in order.
 */
export class ShellChannel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void = () => undefined;

  constructor() {
    this.id = requireIpc().registerCallback((message) => this.onmessage(message as T));
  }

  close(): void {
    shellIpc()?.unregisterCallback(this.id);
  }

  toJSON(): number {
    return this.id;
  }
}

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/**
 * Subscribes to a shell event. `target` limits the subscription to events sent to one
 * window ("main"); without it every emission of the event arrives.
 */
export async function listen<T>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
  target?: string,
): Promise<Unsubscribe> {
  const ipc = requireIpc();
  const callback = ipc.registerCallback((message) => handler(message as ShellEvent<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>('event:listen', { event, target: target ?? 'any', handler: callback });
  } catch (error) {
    ipc.unregisterCallback(callback);
    throw error;
  }
  return async () => {
    ipc.unregisterCallback(callback);
    await invoke('event:unlisten', { event, eventId });
  };
}
