import { readSettings, SettingsError } from './settings.ts';
import { loadOrCreateState } from './state.ts';
import { readFixtureFile, FixtureError } from './fixture.ts';
import { startServer } from './server.ts';

async function main(): Promise<void> {
  const settings = readSettings(process.argv.slice(2), process.env);
  const state = await loadOrCreateState(settings.stateDir);
  if (settings.prepareStateOnly) {
    // For tools that need the local CA (to trust it) without a running sandbox.
    process.stdout.write(`${state.caFile}\n`);
    return;
  }
  const fixture = await readFixtureFile(settings.fixture);
  const sandbox = await startServer(settings, state, fixture);

  const { serviceUrl, issuer } = sandbox.addresses;
  process.stderr.write(
    [
      `[sandbox] REST API      ${serviceUrl}/api/v1`,
      `[sandbox] issuer        ${issuer}`,
      `[sandbox] local CA      ${state.caFile}`,
      `[sandbox] fixture       ${settings.fixture}`,
      `[sandbox] test controls ${settings.testControls ? 'on' : 'off'}`,
      // The harness reads the token's file from this line.
      ...(sandbox.controlTokenFile ? [`[sandbox] control token ${sandbox.controlTokenFile}`] : []),
      ...(sandbox.also443 ? ['[sandbox] also serving   https://localhost'] : []),
      '',
    ].join('\n'),
  );
  // The one line that tells whoever started the sandbox that it answers now.
  process.stdout.write(`sandbox ready ${serviceUrl}\n`);

  let stopping = false;
  const stop = (reason: string) => {
    if (stopping) return;
    stopping = true;
    process.stderr.write(`[sandbox] ${reason}, stopping\n`);
    sandbox.stop().then(
      () => process.exit(0),
      () => process.exit(1),
    );
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  if (settings.stopWhenInputCloses) {
    process.stdin.on('end', () => stop('standard input closed'));
    process.stdin.resume();
  }
}

main().catch((error: unknown) => {
  if (error instanceof SettingsError || error instanceof FixtureError) {
    process.stderr.write(`sandbox: ${error.message}\n`);
    process.exit(2);
  }
  process.stderr.write(`sandbox: ${(error as Error).stack ?? String(error)}\n`);
  process.exit(1);
});
