// The built front end's entry: the scripts index.html loads before its first
// screen (the entry chunk and its static imports, read from the build's
// manifest) hold nothing of the class (media, board, protobuf, room texts,
// the class's GraphQL documents) and stay within the entry budget; the class
// part that holds them is reached only through a dynamic import.

import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, type Plugin } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ENTRY_KEY, MANIFEST_PATH, entryFiles, partFiles, readManifest, staticGraph, type Manifest } from '../../scripts/entry-graph.ts';
import { ENTRY_BUDGET_BYTES } from '../../scripts/entry-budget.ts';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const CLASS_PART = 'src/screens/class-part.ts';

// What only the class needs, by the source paths its modules come from.
const CLASS_ONLY: Array<[what: string, path: RegExp]> = [
  ['the LiveKit SDK', /node_modules\/livekit-client\//],
  ['the board engine', /packages\/classroom-kit\/src\/board\/engine\//],
  ['the protobuf runtime', /node_modules\/@bufbuild\/protobuf\//],
  ['the protobuf messages', /packages\/classroom-kit\/src\/generated\/moravine\//],
  ['the room text tables', /packages\/classroom-kit\/src\/i18n\/tables\/room\.(vi|en)\.ts$/],
  ['the board core loader', /packages\/classroom-kit\/src\/board\/core\/load\.ts$/],
  ['the class session query', /src\/generated\/gql\/documents\/ClassroomSessionDocument\.ts$/],
];

// What the entry leaves to parts fetched after it: what the mount renders
// (React DOM's renderer, the router, the sign-in screen), fetched once the
// document has loaded, and the screens after sign-in, warmed once it has painted.
const MOUNTED = 'src/app/routed-app.tsx';
const AFTER_SIGN_IN = 'src/screens/after-sign-in.tsx';
const LATER: Array<[what: string, path: RegExp, part: string]> = [
  ["React DOM's renderer", /node_modules\/react-dom\/cjs\/react-dom-client\.production\.js$/, MOUNTED],
  ['the router', /node_modules\/@tanstack\/router-core\//, MOUNTED],
  ['the route table', /src\/app\/router\/index\.tsx$/, MOUNTED],
  ['the sign-in screen', /src\/screens\/LoginScreen\.tsx$/, MOUNTED],
  ['the home screen', /src\/screens\/MyDayScreen\.tsx$/, AFTER_SIGN_IN],
  ['the link home screen', /src\/screens\/LinkHomeScreen\.tsx$/, AFTER_SIGN_IN],
  ['the first password screen', /src\/screens\/FirstPasswordScreen\.tsx$/, AFTER_SIGN_IN],
  ['the device limit screen', /src\/screens\/DeviceLimitScreen\.tsx$/, AFTER_SIGN_IN],
];

let dist: string;
let manifest: Manifest;
// Output file → the source modules rendered into it.
const modulesOf = new Map<string, string[]>();

const collect: Plugin = {
  name: 'collect-chunk-modules',
  generateBundle(_options, bundle) {
    for (const out of Object.values(bundle)) {
      if (out.type === 'chunk') modulesOf.set(out.fileName, out.moduleIds.map((id) => relative(ROOT, id)));
    }
  },
};

beforeAll(async () => {
  dist = mkdtempSync(join(tmpdir(), 'entry-graph-'));
  // The shipped build: the test runner's NODE_ENV would give React's development build.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({
      root: ROOT,
      configFile: join(ROOT, 'vite.config.ts'),
      mode: 'production',
      logLevel: 'error',
      build: { outDir: dist, emptyOutDir: true },
      plugins: [collect],
    });
  } finally {
    if (nodeEnv === undefined) delete process.env.NODE_ENV;
    else process.env.NODE_ENV = nodeEnv;
  }
  manifest = readManifest(dist);
}, 180_000);
afterAll(() => {
  if (dist) rmSync(dist, { recursive: true, force: true });
});

const sourcesOf = (key: string) => staticGraph(manifest, key).flatMap((k) => modulesOf.get(manifest[k]!.file) ?? []);

describe('the built entry', () => {
  it.each(CLASS_ONLY)('does not carry %s, which the class part does', (_what, path) => {
    expect(sourcesOf(ENTRY_KEY).filter((m) => path.test(m))).toEqual([]);
    expect(sourcesOf(CLASS_PART).some((m) => path.test(m))).toBe(true);
  });

  it('reaches the class part only through a dynamic import, from what the mount renders', () => {
    expect(manifest[CLASS_PART]?.isDynamicEntry).toBe(true);
    expect(staticGraph(manifest, ENTRY_KEY)).not.toContain(CLASS_PART);
    expect(staticGraph(manifest, MOUNTED)).not.toContain(CLASS_PART);
    expect(manifest[MOUNTED]!.dynamicImports).toContain(CLASS_PART);
    expect(manifest[ENTRY_KEY]!.dynamicImports).toContain(MOUNTED);
  });

  it.each(LATER)('leaves %s to a part it imports dynamically', (_what, path, part) => {
    expect(sourcesOf(ENTRY_KEY).filter((m) => path.test(m))).toEqual([]);
    expect(manifest[part]?.isDynamicEntry).toBe(true);
    expect(staticGraph(manifest, ENTRY_KEY)).not.toContain(part);
    expect(sourcesOf(part).some((m) => path.test(m))).toBe(true);
  });

  it('stays within the entry budget', () => {
    // The budget is on raw bytes: no compression here (seconds on a busy machine).
    const raw = entryFiles(readManifest(dist)).reduce((n, f) => n + statSync(join(dist, f)).size, 0);
    expect(raw).toBeGreaterThan(0);
    expect(raw).toBeLessThanOrEqual(ENTRY_BUDGET_BYTES);
  });
});

describe('the entry graph of a manifest', () => {
  // index.html imports a and b, which share c; the lazy part imports the entry, c and d.
  const m: Manifest = {
    'index.html': { file: 'assets/index.js', isEntry: true, imports: ['_a.js', '_b.js'], dynamicImports: ['src/lazy.ts'] },
    '_a.js': { file: 'assets/a.js', imports: ['_c.js'] },
    '_b.js': { file: 'assets/b.js', imports: ['_c.js', 'index.html'] },
    '_c.js': { file: 'assets/c.js' },
    '_d.js': { file: 'assets/d.js' },
    'src/lazy.ts': { file: 'assets/lazy.js', isDynamicEntry: true, imports: ['index.html', '_c.js', '_d.js'] },
  };

  it('holds the entry and its static imports once each, not what it imports dynamically', () => {
    expect(entryFiles(m)).toEqual(['assets/index.js', 'assets/a.js', 'assets/c.js', 'assets/b.js']);
    expect(partFiles(m, 'src/lazy.ts')).toEqual(['assets/lazy.js', 'assets/d.js']);
  });

  it.each([
    ['a key it does not have', { ...m }, 'src/none.ts', /has no src\/none\.ts/],
    ['an import it has no record of', { ...m, '_a.js': { file: 'assets/a.js', imports: ['_gone.js'] } }, ENTRY_KEY, /names _gone\.js/],
  ])('refuses %s', (_what, manifest, key, message) => {
    expect(() => staticGraph(manifest as Manifest, key)).toThrow(message);
  });
});

describe('the entry budget script', () => {
  const script = join(ROOT, 'scripts/entry-budget.ts');
  const scratch = mkdtempSync(join(tmpdir(), 'entry-budget-'));
  afterAll(() => rmSync(scratch, { recursive: true, force: true }));
  // A build whose entry script has `size` bytes, or none without a manifest.
  const distOf = (name: string, size: number | null) => {
    const dir = join(scratch, name);
    mkdirSync(join(dir, 'assets'), { recursive: true });
    if (size === null) return dir;
    writeFileSync(join(dir, 'assets/index.js'), Buffer.alloc(size, 'a'));
    mkdirSync(join(dir, '.vite'));
    writeFileSync(join(dir, MANIFEST_PATH), JSON.stringify({ 'index.html': { file: 'assets/index.js', isEntry: true } }));
    return dir;
  };

  const budget = `${(ENTRY_BUDGET_BYTES / 1024).toFixed(1)} KB`.replace('.', '\\.');
  it.each<[string, number | null, number, RegExp]>([
    ['within the budget', 1000, 0, new RegExp(`entry total +1\\.0 KB raw[\\s\\S]*within ${budget}`)],
    ['at the budget', ENTRY_BUDGET_BYTES, 0, /within/],
    ['one byte over', ENTRY_BUDGET_BYTES + 1, 1, new RegExp(`over its budget of ${budget}`)],
    ['without a manifest', null, 1, /build with build\.manifest on first/],
  ])('%s: status %s', (name, size, status, said) => {
    const run = spawnSync(process.execPath, ['--import', 'tsx', script, distOf(name.replaceAll(' ', '-'), size)], { cwd: ROOT, encoding: 'utf8' });
    expect(run.status).toBe(status);
    expect(run.stdout + run.stderr).toMatch(said);
  });
});
