// Every command that the scripts, the Makefile and the tests run comes from
// the base system of a minimal Debian 12 or from a package that
// install-deps.sh installs: found in the files, looked up in
// scripts/command-packages.txt, and that package checked against
// scripts/apt-packages.txt.
//   node --test scripts/tests/commands.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { repo } from './support.mjs';

// Debian 12's required packages (a minimal system) and what the README
// asks for before its two commands.
const BASE = new Set(['apt', 'bash', 'coreutils', 'dash', 'dpkg', 'findutils', 'grep', 'mawk', 'sed', 'tar', 'util-linux']);
const PREREQUISITES = new Set(['make', 'git', 'sudo']);

const BUILTINS = new Set(
  ('if then else elif fi do done while until for in case esac function return exit local export set unset shift trap wait ' +
    'read echo printf cd pwd test true false break continue eval exec source declare readonly let command type kill ulimit umask ' +
    'getopts hash jobs mapfile shopt time select').split(' '),
);
// Words after which the next word is the command; the external ones are commands themselves.
const PREFIXES = new Set(['if', 'then', 'else', 'elif', 'do', 'while', 'until', '!', 'exec', 'time', 'as_root', 'sudo', 'env', 'nohup', 'setsid']);
const COMMAND = /^[A-Za-z][\w.+-]*$/;
// Commands that a command runs in turn: CPack's Debian generator reads the
// executables with file; clang links WebAssembly with lld's wasm-ld.
const RUNS_IN_TURN = { cpack: ['file'], 'clang++': ['wasm-ld'] };

function files(dir, ok, out = []) {
  for (const name of readdirSync(dir)) {
    if (['node_modules', 'build', 'dist'].includes(name) || name.startsWith('.')) continue;
    const p = join(dir, name);
    if (statSync(p).isDirectory()) files(p, ok, out);
    else if (ok(p)) out.push(p);
  }
  return out;
}

// The words in command position of shell text: at a line's start and after
// | && || ; $( ( { and the prefixes above; quoted text (but for the command
// substitutions in it), arithmetic and array values are not commands.
export function shellCommands(text, functions = new Set()) {
  const found = new Set();
  text = text.replace(/(^|\s)#.*$/gm, '');
  for (const m of text.matchAll(/command -v ([A-Za-z][\w.+-]*)/g)) found.add(m[1]);
  const inner = [...text.matchAll(/\$\((?!\()([^()]*(?:\([^()]*\)[^()]*)*)\)/g)].map((m) => m[1]);
  text = [text, ...inner].join('\n').replace(/'[^']*'|"(?:[^"\\]|\\.)*"|\(\([^)]*\)\)|\w+\+?=\([^)]*\)/g, '""');
  for (const line of text.split('\n')) {
    for (const seg of line.split(/\|\||&&|[|;`(){}]|\$\(/)) {
      const words = seg.trim().split(/\s+/);
      for (;;) {
        const w = words[0];
        if (w && PREFIXES.has(w)) {
          if (!BUILTINS.has(w) && w !== 'as_root' && w !== '!') found.add(w);
          words.shift();
        } else if (w && (/^[A-Za-z_]\w*=/.test(w) || w.startsWith('-'))) words.shift();
        else break;
      }
      const w = words[0];
      if (w && COMMAND.test(w) && !BUILTINS.has(w) && !functions.has(w)) found.add(w);
    }
  }
  return found;
}

// The programs a test starts: the first argument of child_process calls,
// and a word given with an argument list, ('xprop', [...]) or ['make', [...]]
// (only when the word is a command this machine has or the map names, so
// that other calls of that shape are not taken for one).
export function scriptCommands(text, known) {
  const found = new Set();
  for (const m of text.matchAll(/\b(?:spawn|spawnSync|execFile|execFileSync|exec|execSync)\(\s*['"`]([A-Za-z][\w.+-]*)/g)) found.add(m[1]);
  for (const m of text.matchAll(/(?:\b\w+\(|\[)\s*'([A-Za-z][\w.+-]*)'\s*,\s*\[/g)) if (known(m[1])) found.add(m[1]);
  return found;
}

const PATH_DIRS = ['/usr/local/bin', '/usr/bin', '/bin', '/usr/sbin', '/sbin'];
const onMachine = (cmd) => PATH_DIRS.some((d) => {
  try {
    return statSync(join(d, cmd)).isFile();
  } catch {
    return false;
  }
});

const listed = (file) =>
  readFileSync(join(repo, file), 'utf8')
    .split('\n')
    .map((l) => l.replace(/#.*/, '').trim())
    .filter(Boolean);
const packageOf = new Map(listed('scripts/command-packages.txt').map((l) => l.split(/\s+/)));
const aptPackages = new Set(listed('scripts/apt-packages.txt'));

function commandsInUse() {
  // The web build runs the packages' build scripts.
  const shell = [...files(join(repo, 'scripts'), (p) => p.endsWith('.sh')), ...files(join(repo, 'packages'), (p) => /\/packages\/[^/]+\/[^/]+\.sh$/.test(p)), join(repo, '.ci/run')];
  const functions = new Set();
  for (const f of shell) for (const m of readFileSync(f, 'utf8').matchAll(/^\s*([a-z_]\w*)\(\)\s*\{/gm)) functions.add(m[1]);
  const sources = shell.map((f) => [f, shellCommands(readFileSync(f, 'utf8'), functions)]);
  // Recipe lines with make's variables and $$ as the shell sees them.
  const recipes = readFileSync(join(repo, 'Makefile'), 'utf8')
    .split('\n')
    .filter((l) => l.startsWith('\t'))
    .map((l) => l.replace(/\$\([A-Z_]+\)/g, 'x').replace(/\$\$/g, '$'))
    .join('\n');
  sources.push([join(repo, 'Makefile'), shellCommands(recipes, functions)]);
  const known = (cmd) => packageOf.has(cmd) || onMachine(cmd);
  const scripts = [
    ...files(join(repo, 'tests'), (p) => /\.(mjs|js|ts)$/.test(p)),
    ...files(join(repo, 'scripts/tests'), (p) => p.endsWith('.mjs')),
    ...files(join(repo, 'native'), (p) => /\/tests\/[^/]+\.mjs$/.test(p)),
  ];
  for (const f of scripts) sources.push([f, scriptCommands(readFileSync(f, 'utf8'), known)]);
  // What CMake looks for: the first name of each find_program.
  for (const f of files(repo, (p) => /(CMakeLists\.txt|\.cmake)$/.test(p))) {
    const found = new Set([...readFileSync(f, 'utf8').matchAll(/find_program\(\s*\w+\s+(?:NAMES\s+)?([A-Za-z][\w.+-]*)/g)].map((m) => m[1]));
    sources.push([f, found]);
  }
  const uses = new Map();
  for (const [file, cmds] of sources) {
    for (const c of cmds) for (const d of [c, ...(RUNS_IN_TURN[c] ?? [])]) uses.set(d, [...(uses.get(d) ?? []), relative(repo, file)]);
  }
  return uses;
}

describe('the commands the project runs', () => {
  it('finds commands where the scripts and tests run them', () => {
    const table = [
      ['if ! command -v npm >/dev/null; then', ['npm']],
      ['out="$(cd "$d" && npm pack "$spec" 2>&1)" || exit 1', ['npm']],
      ['healthy() { curl -fsS "http://x/healthz" >/dev/null 2>&1; }', ['curl']],
      ['  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q', ['env', 'apt-get']],
      ['setsid -w dbus-run-session -- "$@" &', ['setsid', 'dbus-run-session']],
      ['missing+=(nodejs npm); n=$((passed + 1)); echo "its log: $(tail -n 2 f)"', ['tail']],
      ['p="$(grep -E x "$1" | awk \'{print $3}\')"', ['grep', 'awk']],
    ];
    for (const [line, want] of table) assert.deepEqual([...shellCommands(line, new Set(['healthy']))].sort(), want.sort(), line);
    const js = "execFile('xprop', ['-root']); await run('xwininfo', ['-root']); const [cmd] = ok ? ['make', ['run']] : []; t.test('a name', () => {}); f('op-1', [1]);";
    assert.deepEqual([...scriptCommands(js, (c) => c !== 'op-1')].sort(), ['make', 'xprop', 'xwininfo']);
  });

  it('each comes from the base system or a listed package', () => {
    const uses = commandsInUse();
    // Commands a fresh machine lacked once, and some of each kind of use.
    for (const c of ['file', 'import', 'ps', 'curl', 'Xvfb', 'xdotool', 'make']) assert.ok(uses.has(c), `${c} is found`);
    const unmapped = [...uses].filter(([c]) => !packageOf.has(c)).map(([c, f]) => `${c} (${f.join(', ')})`);
    assert.deepEqual(unmapped, [], 'add these to scripts/command-packages.txt');
    const missing = [...uses.keys()]
      .map((c) => [c, packageOf.get(c)])
      .filter(([, p]) => !BASE.has(p) && !PREREQUISITES.has(p) && p !== 'project-node' && !aptPackages.has(p))
      .map(([c, p]) => `${c}: ${p}`);
    assert.deepEqual(missing, [], 'add these packages to scripts/apt-packages.txt');
  });
});
