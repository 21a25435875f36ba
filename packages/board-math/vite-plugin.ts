// Emits board_math.wasm and the math face its metrics come from into the
// web build as hashed assets (assets/board_math-<hash>.wasm,
// assets/vantor-math-<hash>.woff2) even before any page code imports them;
// the kit imports the same files with ?url, which Rollup merges with these.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

const BUILD_SCRIPT = fileURLToPath(new URL('./build-wasm.sh', import.meta.url));
export const BOARD_MATH_WASM = fileURLToPath(new URL('./dist/board_math.wasm', import.meta.url));
export const VANTOR_MATH_FONT = fileURLToPath(new URL('./fonts/vantor-math.woff2', import.meta.url));

export function boardMathAsset(): Plugin {
  return {
    name: 'board-math-asset',
    apply: 'build',
    buildStart() {
      // Built first when its sources changed: a page build never packs a stale module.
      execFileSync('bash', [BUILD_SCRIPT], { stdio: 'inherit' });
      this.emitFile({ type: 'asset', name: 'board_math.wasm', source: readFileSync(BOARD_MATH_WASM) });
      this.emitFile({ type: 'asset', name: 'vantor-math.woff2', source: readFileSync(VANTOR_MATH_FONT) });
    },
  };
}
