// Vitest's global setup: the formula and board modules are built once,
// before any test file starts, so that no test waits for a compile under its
// own timeout (a changed math source takes many seconds on a busy machine).
// The helpers that load them in the tests then find them fresh.
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const script = (pkg: string) => fileURLToPath(new URL(`../../packages/${pkg}/build-wasm.sh`, import.meta.url));

export default function setup(): void {
  for (const pkg of ['board-core', 'board-math', 'board-render']) execFileSync('bash', [script(pkg)], { stdio: 'inherit' });
}
