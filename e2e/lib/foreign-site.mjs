// A plain HTTP server on the loopback address that notes every request: an origin that is
// not the program's, for tests of what the program lets a page reach.
import { once } from 'node:events';
import http from 'node:http';

/** Serves `page` (an HTML document) at every path; `requests` lists the paths asked for. */
export async function startForeignSite(page = '<!doctype html><title>foreign</title><p id="foreign">foreign page</p>') {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end(page);
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}
