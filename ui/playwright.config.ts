import { defineConfig } from '@playwright/test';
import { randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

// Runs against corvane-bridge on a free loopback port, with Debian's chromium
// (never a downloaded browser). The port, the bridge's token and the run's
// folder are chosen once and handed to the workers through the environment.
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
// Everything the run writes lives in one throw-away folder, which the global
// teardown removes: the bridge's data folder (the recent-projects list) and
// each test's sources and projects.
if (!process.env.CORVANE_TEST_ROOT) {
  process.env.CORVANE_TEST_ROOT = mkdtempSync(join(tmpdir(), 'corvane-ui-'));
  process.env.CORVANE_TEST_DATA_HOME = join(process.env.CORVANE_TEST_ROOT, 'data');
  mkdirSync(process.env.CORVANE_TEST_DATA_HOME);
}
// The bridge answers commands only with its token; every request of the
// tests, the page's and their own, carries it.
if (!process.env.CORVANE_BRIDGE_TOKEN) process.env.CORVANE_BRIDGE_TOKEN = randomBytes(32).toString('hex');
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
  // The limits only end a test that hangs, with room for a machine loaded
  // several times over; each accessibility scan adds its own share. How fast
  // the page is, scripts/bench measures.
  timeout: 90_000,
  expect: { timeout: 20_000 },
  reporter: [['list']],
  use: {
    baseURL: origin,
    extraHTTPHeaders: { 'X-Corvane-Token': process.env.CORVANE_BRIDGE_TOKEN },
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
    timeout: 120_000,
    env: { XDG_DATA_HOME: process.env.CORVANE_TEST_DATA_HOME, CORVANE_BRIDGE_TOKEN: process.env.CORVANE_BRIDGE_TOKEN },
    stdout: 'ignore',
    stderr: 'pipe',
  },
});
