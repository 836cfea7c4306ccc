/** The identity provider's own pages: plain HTML, German, without scripts. */

export function escapeHtml(text: string): string {
  return text
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
}

const STYLE = `
  body { font-family: Roboto, system-ui, sans-serif; background: #f3f4f9; color: #1a1b21; margin: 0; padding: 2rem 1rem; }
  main { max-width: 34rem; margin: 0 auto; background: #fff; border-radius: 1rem; padding: 1.5rem 2rem; box-shadow: 0 1px 3px rgba(0,0,0,.2); }
  h1 { font-size: 1.5rem; font-weight: 500; margin: 0 0 1rem; }
  label { display: block; margin: .75rem 0 .25rem; font-size: .875rem; }
  input { width: 100%; box-sizing: border-box; padding: .6rem; font-size: 1rem; border: 1px solid #757780; border-radius: .25rem; }
  button { margin-top: 1rem; padding: .6rem 1.2rem; font-size: 1rem; border-radius: 1.25rem; border: 0; cursor: pointer; }
  button.primary { background: #004ee8; color: #fff; }
  button.secondary { background: transparent; color: #004ee8; }
  .actions { display: flex; justify-content: space-between; align-items: center; }
  .error { background: #ffdad6; color: #410002; padding: .75rem; border-radius: .5rem; margin-bottom: 1rem; }
  table { width: 100%; border-collapse: collapse; font-size: .875rem; margin-top: 1.5rem; }
  th, td { text-align: left; padding: .4rem .3rem; border-top: 1px solid #e2e2e9; vertical-align: top; }
  .note { font-size: .8rem; color: #45464f; margin-top: 1rem; }
`;

function page(title: string, body: string): string {
  return `<!DOCTYPE html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title>
<style>${STYLE}</style>
</head>
<body>
<main>
${body}
</main>
</body>
</html>`;
}

export interface AccountSummary {
  username: string;
  name: string;
  description: string;
  organisations: string[];
}

export function loginPage(options: {
  action: string;
  abortAction: string;
  clientName: string;
  username: string;
  error?: string;
  accounts: AccountSummary[];
}): string {
  const rows = options.accounts
    .map(
      (a) => `<tr><td><code>${escapeHtml(a.username)}</code></td><td>${escapeHtml(a.name)}${
        a.description ? `<br><small>${escapeHtml(a.description)}</small>` : ''
      }</td><td>${a.organisations.map(escapeHtml).join('<br>') || 'kein Zugriff'}</td></tr>`,
    )
    .join('\n');
  return page(
    'Anmelden – Tarnwell Sandbox',
    `<h1>Bei Tarnwell anmelden</h1>
<p>Anmeldung für ${escapeHtml(options.clientName)} (lokale Sandbox).</p>
${options.error ? `<div class="error" role="alert">${escapeHtml(options.error)}</div>` : ''}
<form method="post" action="${escapeHtml(options.action)}" id="login">
  <label for="username">Benutzername</label>
  <input id="username" name="username" autocomplete="username" required autofocus value="${escapeHtml(options.username)}">
  <label for="password">Passwort</label>
  <input id="password" name="password" type="password" autocomplete="current-password" required>
</form>
<form method="post" action="${escapeHtml(options.abortAction)}" id="abort"></form>
<div class="actions">
  <button class="secondary" type="submit" form="abort">Abbrechen</button>
  <button class="primary" type="submit" form="login">Anmelden</button>
</div>
<table>
  <thead><tr><th>Demo-Konto</th><th>Name</th><th>Rollen</th></tr></thead>
  <tbody>
${rows}
  </tbody>
</table>
<p class="note">Das Passwort der Demo-Konten steht in der Beschreibung der Sandbox.</p>`,
  );
}

export function logoutPage(form: string, host: string): string {
  return page(
    'Abmelden – Tarnwell Sandbox',
    `<h1>Abmelden?</h1>
<p>Möchten Sie sich bei ${escapeHtml(host)} abmelden?</p>
${form}
<div class="actions">
  <button class="secondary" type="submit" form="op.logoutForm">Angemeldet bleiben</button>
  <button class="primary" autofocus type="submit" form="op.logoutForm" value="yes" name="logout">Abmelden</button>
</div>`,
  );
}

export function loggedOutPage(): string {
  return page('Abgemeldet – Tarnwell Sandbox', '<h1>Abgemeldet</h1><p>Sie wurden erfolgreich abgemeldet.</p>');
}

export function errorPage(details: Record<string, string>): string {
  return page(
    'Fehler – Tarnwell Sandbox',
    `<h1>Das hat nicht geklappt</h1>
${Object.entries(details)
  .map(([key, value]) => `<p><strong>${escapeHtml(key)}</strong>: ${escapeHtml(value)}</p>`)
  .join('\n')}`,
  );
}
