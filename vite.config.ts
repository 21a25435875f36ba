/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { boardCoreAsset } from './packages/board-core/vite-plugin.ts';
import { boardMathAsset } from './packages/board-math/vite-plugin.ts';

export default defineConfig({
  plugins: [react(), tailwindcss(), boardCoreAsset(), boardMathAsset()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // dist/.vite/manifest.json: which files each part of the front end loads,
    // read by the entry budget (scripts/entry-budget.ts); never packed.
    manifest: true,
  },
  server: {
    port: 5276,
    strictPort: true,
  },
  test: {
    include: ['src/**/*.test.{ts,tsx}', 'packages/*/src/**/*.test.{ts,tsx}', 'test-server/src/**/*.test.ts', 'tests/integration/**/*.test.ts'],
    environment: 'node',
    globalSetup: ['tests/setup/wasm-modules.ts'],
  },
});
