/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { boardCoreAsset } from './packages/board-core/vite-plugin.ts';
import { boardMathAsset } from './packages/board-math/vite-plugin.ts';
import { boardRenderAsset } from './packages/board-render/vite-plugin.ts';
import { pdfjsAssets } from './src/lib/collab/pdfjs-assets.ts';

export default defineConfig({
  plugins: [react(), tailwindcss(), boardCoreAsset(), boardMathAsset(), boardRenderAsset(), pdfjsAssets()],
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
    // Tests wait on conditions and fake clocks; the cap only ends a hung test,
    // and a busy machine may give a heavy render or parse several seconds.
    testTimeout: 20_000,
    hookTimeout: 30_000,
    globalSetup: ['tests/setup/wasm-modules.ts'],
  },
});
