// Serves the built user interface the way its development host does: files as they are,
// every other path the document, so the page's router decides, and API paths forwarded to
// the service (the browser flavour on a localhost origin sends its API requests to its
// own origin).
import fs from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import { once } from 'node:events';
import path from 'node:path';
import sirv from 'sirv';
import { repositoryRoot } from './desktop.mjs';

/**
 * Starts the server on 127.0.0.1:`port`. With `api` ({ url, ca }: the service's origin and
 * the certificate authority to trust for it), requests under /api/ go to that service. With
 * `headScript` (a function returning a script's text, or nothing), the document carries that
 * script as the first element of its head.
 */
export async function serveUi({ port = 4200, root = path.join(repositoryRoot, 'ui/dist/browser'), api, headScript } = {}) {
  const files = sirv(root, { single: true, dev: true });
  const document = headScript ? await fs.readFile(path.join(root, 'index.html'), 'utf8') : '';
  const server = http.createServer((request, response) => {
    if (api && request.url.startsWith('/api/')) forward(request, response, api);
    else if (headScript && isDocumentRequest(request)) sendDocument(response, document, headScript());
    else files(request, response);
  });
  server.listen(port, '127.0.0.1');
  await once(server, 'listening');
  return {
    origin: `http://localhost:${port}`,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}

// What sirv answers with the document: the root, index.html and paths without a file extension.
function isDocumentRequest(request) {
  const { pathname } = new URL(request.url, 'http://localhost');
  return request.method === 'GET' && (pathname.endsWith('/') || pathname.endsWith('/index.html') || !path.extname(pathname));
}

function sendDocument(response, document, script) {
  const body = script ? document.replace(/<head>/i, `<head><script>${script}</script>`) : document;
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
  response.end(body);
}

function forward(request, response, { url, ca }) {
  const target = new URL(request.url, url);
  const headers = { ...request.headers, host: target.host };
  delete headers.origin;
  const upstream = https.request(target, { method: request.method, headers, ca }, (answer) => {
    response.writeHead(answer.statusCode, answer.headers);
    answer.pipe(response);
  });
  upstream.on('error', (error) => {
    response.writeHead(502, { 'content-type': 'text/plain' });
    response.end(`service not reachable: ${error.message}`);
  });
  request.pipe(upstream);
}
