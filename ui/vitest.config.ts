import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    // e2e/ holds the Playwright suites, which Vitest must not pick up.
    include: ['src/**/*.test.{ts,tsx}'],
    environment: 'jsdom',
    // Only a hang guard: a busy machine may take many times the usual
    // second for a test that draws a chart.
    testTimeout: 60_000,
  },
});
