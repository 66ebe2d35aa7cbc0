import { defineConfig } from 'vitest/config';

// The window's own engine: each file starts `fenwara --automation` through WebKitWebDriver on a
// fresh data folder; run under a display (`xvfb-run -a`).
export default defineConfig({
  test: {
    include: ['e2e-webkit/**/*.webkit.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
