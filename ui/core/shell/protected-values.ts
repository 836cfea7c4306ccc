// Values that must not rest in the clear in the settings file (the sign-in tokens). The
// shell protects them with the operating system's per-user data protection; the page only
// ever sees the plain text it hands over and the opaque text it gets back.
import { invoke } from './bridge';

/** The shell's protected form of `value`; fails when the system offers no protection. */
export async function protectValue(value: string): Promise<string> {
  return invoke<string>('store:protect', { value });
}

/** The plain text of a value that `protectValue` produced on this machine for this user. */
export async function unprotectValue(value: string): Promise<string> {
  return invoke<string>('store:unprotect', { value });
}
