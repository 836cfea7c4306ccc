// Serves the built user interface the way its web host does: files as they are, every
// other path the document, so the page's router decides.
import http from 'node:http';
import { once } from 'node:events';
import path from 'node:path';
import sirv from 'sirv';
import { repositoryRoot } from './desktop.mjs';

export async function serveUi({ port = 4200, root = path.join(repositoryRoot, 'ui/dist/browser') } = {}) {
  const files = sirv(root, { single: true, dev: true });
  const server = http.createServer((request, response) => files(request, response));
  server.listen(port, '127.0.0.1');
  await once(server, 'listening');
  return {
    origin: `http://localhost:${port}`,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}
