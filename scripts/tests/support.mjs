// Helpers of the script tests: a throw-away copy of the project's scripts,
// fake commands, and a PATH made of the machine's commands without its Node.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, cpSync, mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

// A folder removed when the test (or suite) ends.
export function tempDir(t, name) {
  const dir = mkdtempSync(join(tmpdir(), `${name}-`));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// The project's files named, copied into a fresh folder.
export function projectCopy(t, files) {
  const dir = tempDir(t, 'project');
  for (const f of files) cpSync(join(repo, f), join(dir, f), { recursive: true });
  return dir;
}

export function writeScript(path, body) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, `#!/usr/bin/env bash\n${body}\n`);
  chmodSync(path, 0o755);
}

const NODE_NAMES = new Set(['node', 'nodejs', 'npm', 'npx', 'corepack']);

// Links to every command of /usr/bin and /usr/sbin except Node's own (and
// those of `without`), so a test decides which node and npm exist.
export function machineWithoutNode(t, without = []) {
  const dir = tempDir(t, 'machine');
  for (const from of ['/usr/bin', '/usr/sbin']) {
    for (const name of readdirSync(from)) {
      if (NODE_NAMES.has(name) || without.includes(name)) continue;
      try {
        symlinkSync(join(from, name), join(dir, name));
      } catch {
        // the same name in both: the first wins, as on PATH
      }
    }
  }
  return dir;
}

// Runs a command to its end; resolves with its code and output.
export function run(cmd, args, { cwd, env, timeout = 120_000 } = {}) {
  return new Promise((ok) => {
    const child = spawn(cmd, args, { cwd, env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), timeout);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      ok({ code, signal, out });
    });
  });
}

// The npm the test itself runs with, for the one real download.
export const realNpm = () => execFileSync('bash', ['-c', 'command -v npm'], { encoding: 'utf8' }).trim();
