import { defineConfig } from '@playwright/test';
import { mkdtempSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

// Runs against corvane-bridge on a free loopback port, with Debian's chromium
// (never a downloaded browser). The port and the data folder are chosen once
// and handed to the workers through the environment.
function freePort(): Promise<number> {
  return new Promise((done, failed) => {
    const server = createServer();
    server.once('error', failed);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => done(port));
    });
  });
}

if (!process.env.CORVANE_BRIDGE_PORT) process.env.CORVANE_BRIDGE_PORT = String(await freePort());
// The recent-projects list of these tests lives in a throw-away folder.
if (!process.env.CORVANE_TEST_DATA_HOME) {
  process.env.CORVANE_TEST_DATA_HOME = mkdtempSync(join(tmpdir(), 'corvane-ui-'));
}
const port = process.env.CORVANE_BRIDGE_PORT;
const bridge = process.env.CORVANE_BRIDGE ?? resolve(import.meta.dirname, '../build/corvane-bridge');
const origin = `http://127.0.0.1:${port}`;

export default defineConfig({
  testDir: './e2e',
  outputDir: process.env.CORVANE_PLAYWRIGHT_OUT ?? 'test-results',
  globalTeardown: './e2e/teardown.ts',
  // One bridge and one data folder are shared: the tests run one after another.
  workers: 1,
  fullyParallel: false,
  forbidOnly: !!process.env.CI,
  retries: 0,
  timeout: 30_000,
  reporter: [['list']],
  use: {
    baseURL: origin,
    viewport: { width: 1440, height: 900 },
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
  },
  webServer: {
    command: `"${bridge}" --port ${port}`,
    url: `${origin}/index.html`,
    reuseExistingServer: false,
    timeout: 30_000,
    env: { XDG_DATA_HOME: process.env.CORVANE_TEST_DATA_HOME },
    stdout: 'ignore',
    stderr: 'pipe',
  },
});
