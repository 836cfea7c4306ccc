#!/usr/bin/env node
// The desktop's "web browser" in the sign-in tests: opened by the program with the
// identity provider's address, it signs in with a demo account over HTTP, follows the
// redirects and, like a real browser, starts the program with the tarnwell-orvane:// link
// it ends at. Everything it did goes to a log file for the test to read.
//
// Environment (inherited from the program, set by the test):
//   ORVANE_TEST_ACCOUNT, ORVANE_TEST_PASSWORD  the demo account
//   ORVANE_TEST_PROGRAM                          the program to start with the link
//   ORVANE_TEST_BROWSER_LOG                      where to write what happened
//   CURL_CA_BUNDLE                               the sandbox's certificate authority
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { CookieJar, httpsRequest } from '../../sandbox/harness.mjs';

const [address] = process.argv.slice(2);
const log = (line) => fs.appendFileSync(process.env.ORVANE_TEST_BROWSER_LOG, `${line}\n`);
const ca = fs.readFileSync(process.env.CURL_CA_BUNDLE, 'utf8');
const username = process.env.ORVANE_TEST_ACCOUNT;
const password = process.env.ORVANE_TEST_PASSWORD ?? 'tarnwell';

function handOver(link) {
  log(`open ${link}`);
  const started = spawnSync(process.env.ORVANE_TEST_PROGRAM, [link], { stdio: 'ignore', timeout: 15000 });
  log(`program exited ${started.status}`);
}

async function browse(start) {
  log(`visit ${start}`);
  const jar = new CookieJar();
  let url = start;
  let response = await httpsRequest(ca, 'GET', url, { jar });
  for (let step = 0; step < 15; step += 1) {
    if (response.status >= 300 && response.status < 400) {
      const location = new URL(response.headers.location, url).href;
      if (location.startsWith('tarnwell-orvane:')) return handOver(location);
      url = location;
      response = await httpsRequest(ca, 'GET', url, { jar });
    } else if (response.status === 200 && new URL(url).pathname.includes('/interaction/')) {
      log(`sign in as ${username}`);
      url = `${url}/login`;
      response = await httpsRequest(ca, 'POST', url, { jar, form: { username, password } });
    } else if (response.status === 200 && /name="xsrf"/.test(response.text)) {
      // The identity provider asks to confirm the sign-out.
      const xsrf = response.text.match(/name="xsrf" value="([^"]+)"/)[1];
      const action = new URL(response.text.match(/action="([^"]+)"/)[1].replaceAll('&amp;', '&'), url).href;
      log('confirm sign-out');
      url = action;
      response = await httpsRequest(ca, 'POST', url, { jar, form: { xsrf, logout: 'yes' } });
    } else {
      log(`stopped at ${url}: ${response.status}`);
      return undefined;
    }
  }
  log('too many steps');
  return undefined;
}

browse(address).catch((error) => log(`failed: ${error.message}`));
