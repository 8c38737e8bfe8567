import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    // e2e/ holds the Playwright suites, which Vitest must not pick up.
    include: ['src/**/*.test.{ts,tsx}'],
    environment: 'jsdom',
  },
});
