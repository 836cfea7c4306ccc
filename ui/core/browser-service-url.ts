/**
 * The service address of a page served in an ordinary browser: the page's origin with the
 * first "orvane" replaced by "app", so https://orvane-test.example.org talks to
 * https://app-test.example.org (scheme and port stay).
 */
export function browserServiceUrl(pageOrigin: string): string {
  return pageOrigin.replace('orvane', 'app');
}
