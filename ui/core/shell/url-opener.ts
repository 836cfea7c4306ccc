import { invoke } from './bridge';

/** Opens an address with the system's default handler (for web addresses, the system browser). */
export async function openUrl(url: string): Promise<void> {
  await invoke('opener:open_url', { url });
}
