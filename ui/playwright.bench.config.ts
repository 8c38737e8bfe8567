import { defineConfig } from '@playwright/test';
import base from './playwright.config';

// The browser benchmarks: the same bridge and browser as the suites, but only
// the files under bench/, run when scripts/bench asks for them.
export default defineConfig({
  ...base,
  testDir: './bench',
  testMatch: '*.bench.ts',
  timeout: 30 * 60_000,
});
