/**
 * The service address of a page served in an ordinary browser, from the page's host name.
 * Development hosts ("localhost") keep API paths relative to their own origin, where the
 * development server forwards them. Otherwise the first label names the service's web host:
 * orvane-staging.example.org talks to app-staging.example.org, orvane-a-b.example.org to
 * app-a.example.org, and any other first label becomes app.
 */
export function deriveApiBaseUrl(hostname: string): string {
  if (hostname.includes('localhost')) return '';
  const [first, ...rest] = hostname.split('.');
  const domain = rest.join('.');
  if (first.includes('-')) return `https://app-${first.split('-')[1]}.${domain}`;
  return `https://app.${domain}`;
}
