// Emits board_render.wasm into the web build as a hashed asset
// (assets/board_render_bg-<hash>.wasm) even before any page code imports
// it; the render worker imports the same file with ?url, which Rollup
// merges with this one.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

const BUILD_SCRIPT = fileURLToPath(new URL('./build-wasm.sh', import.meta.url));
export const BOARD_RENDER_WASM = fileURLToPath(new URL('./dist/board_render.wasm', import.meta.url));

export function boardRenderAsset(): Plugin {
  return {
    name: 'board-render-asset',
    apply: 'build',
    buildStart() {
      // Built first when its sources changed: a page build never packs a stale module.
      execFileSync('bash', [BUILD_SCRIPT], { stdio: 'inherit' });
      this.emitFile({ type: 'asset', name: 'board_render_bg.wasm', source: readFileSync(BOARD_RENDER_WASM) });
    },
  };
}
