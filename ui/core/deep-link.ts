/**
 * The document path that a deep link of the program's URL scheme opens: the text after
 * the last "://", behind a "/". "tarnwell-orvane://callback?code=1&state=2" opens
 * "/callback?code=1&state=2", "tarnwell-orvane://12/alarm" opens "/12/alarm".
 *
 * Links come from outside the program, so the result always stays on the page's own
 * origin: leading slashes and backslashes are dropped (the URL parser would read "//host"
 * or "/\host" as another host), as are tabs and line breaks, which it ignores.
 */
export function deepLinkPath(link: string): string {
  const pieces = link.split('://');
  const rest = pieces[pieces.length - 1].replace(/[\t\n\r]/g, '').replace(/^[/\\]+/, '');
  return `/${rest}`;
}
