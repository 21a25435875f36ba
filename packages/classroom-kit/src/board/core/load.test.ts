import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { BoardCore } from './bridge';
import { clearInkRecords, inkStats, inkTraces, resetInkConfig } from './ink-diag';
import { CoreLoader, INK_KEEP, boardCoreSwitch, inkConfig, inkSettings, recordInkStat, recordInkTrace, type LoaderEnv, type SwitchSource } from './load';
import { forgetOpenedSwitches, noteOpenedSwitches, openedSwitchSource } from './switches';
import { coreBytes, coreDouble } from './test-module';

class MemoryStorage {
  map = new Map<string, string>();
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.map.set(k, v);
  }
}

const broken = {
  getItem(): string | null {
    throw new Error('denied');
  },
  setItem(): void {
    throw new Error('denied');
  },
};

const src = (search: string, stored: Record<string, string> = {}): SwitchSource & { storage: MemoryStorage } => {
  const storage = new MemoryStorage();
  for (const [k, v] of Object.entries(stored)) storage.setItem(k, v);
  return { search, storage };
};

describe('boardCore switch', () => {
  it.each<[string, string, Record<string, string>, string]>([
    ['nothing chosen: the kit path', '', {}, 'kit'],
    ['the URL chooses the core', '?boardCore=core', {}, 'core'],
    ['stored core', '', { 'moravine.boardCore': 'core' }, 'core'],
    ['the URL wins over storage', '?boardCore=kit', { 'moravine.boardCore': 'core' }, 'kit'],
    ['an unknown URL value is ignored', '?boardCore=yes', { 'moravine.boardCore': 'core' }, 'core'],
    ['an unknown stored value is ignored', '', { 'moravine.boardCore': 'on' }, 'kit'],
  ])('%s', (_name, search, stored, want) => {
    expect(boardCoreSwitch(src(search, stored))).toBe(want);
  });

  it('keeps a URL value in storage and ignores what it does not know', () => {
    const s = src('?boardCore=core');
    boardCoreSwitch(s);
    expect(s.storage.getItem('moravine.boardCore')).toBe('core');
    const t = src('?boardCore=maybe');
    boardCoreSwitch(t);
    expect(t.storage.getItem('moravine.boardCore')).toBeNull();
  });

  it('falls back to the build default when storage cannot be used', () => {
    expect(boardCoreSwitch({ search: '', storage: broken })).toBe('kit');
    expect(boardCoreSwitch({ search: '?boardCore=core', storage: broken })).toBe('core');
  });
});

describe('ink settings', () => {
  it.each<[string, string, Record<string, string>, Partial<ReturnType<typeof inkSettings>>]>([
    ['defaults', '', {}, { on: true, delta: 0.18, lookahead: 3, trace: false }],
    ['conditioner off by any other value', '?inkCond=off', {}, { on: false }],
    ['conditioner off when stored so', '', { 'moravine.inkCond': 'no' }, { on: false }],
    ['delta clamped high', '?inkSettleDelta=2', {}, { delta: 0.5 }],
    ['delta clamped low', '?inkSettleDelta=-1', {}, { delta: 0 }],
    ['delta not a number', '?inkSettleDelta=abc', {}, { delta: 0.18 }],
    ['delta empty', '?inkSettleDelta=', { 'moravine.inkSettleDelta': '0.3' }, { delta: 0.3 }],
    ['delta infinite', '?inkSettleDelta=Infinity', {}, { delta: 0.18 }],
    ['lookahead rounded', '?inkLookahead=4.5', {}, { lookahead: 5 }],
    ['lookahead clamped', '?inkLookahead=99', {}, { lookahead: 8 }],
    ['trace on', '?inkTrace=on', {}, { trace: true }],
    ['trace other', '?inkTrace=1', {}, { trace: false }],
  ])('%s', (_name, search, stored, want) => {
    expect(inkSettings(src(search, stored))).toMatchObject(want);
  });
});

describe('the switches the page was opened with', () => {
  afterEach(() => {
    forgetOpenedSwitches();
    resetInkConfig();
    vi.unstubAllGlobals();
  });

  // The board loads after the router may have rewritten the address (a
  // redirect to sign-in drops the query): what was noted at start-up counts.
  it.each<[string, boolean, string, string]>([
    ['noted at start-up: the address as opened', true, 'core', '?boardCore=core&inkTrace=on'],
    ['not noted: the address as it is now', false, 'kit', ''],
  ])('%s', (_name, noted, core, search) => {
    vi.stubGlobal('location', { search: '?boardCore=core&inkTrace=on' });
    vi.stubGlobal('localStorage', null);
    if (noted) noteOpenedSwitches();
    vi.stubGlobal('location', { search: '' });
    expect(openedSwitchSource().search).toBe(search);
    expect(boardCoreSwitch(openedSwitchSource())).toBe(core);
    expect(inkConfig().trace).toBe(noted);
  });

  it('keeps the first address noted', () => {
    noteOpenedSwitches(src('?boardCore=core'));
    noteOpenedSwitches(src('?boardCore=kit'));
    expect(boardCoreSwitch(openedSwitchSource())).toBe('core');
  });
});

describe('ink records', () => {
  afterEach(() => {
    clearInkRecords();
    resetInkConfig();
  });

  it('keep the last 200 statistics and traces', () => {
    for (let i = 0; i < 250; i++) {
      recordInkStat({ samples: i, kept: i, latP95: [0, 0, 0], latMax: [0, 0, 0], latN: [0, 0, 0], settleMs: 1, fellBack: false });
      recordInkTrace({ pointerType: 'mouse', dpr: 1, grid: 0, unitsPerPx: 1, events: [i, i, i] });
    }
    expect(inkStats()).toHaveLength(INK_KEEP);
    expect(inkStats()[0]!.samples).toBe(50);
    expect(inkTraces()).toHaveLength(INK_KEEP);
    expect(inkTraces()[INK_KEEP - 1]!.events).toEqual([249, 249, 249]);
  });

  it('are read once per page and install the hook while the conditioner or the trace is on', () => {
    const c = inkConfig(src('?inkCond=off&inkTrace=on'));
    expect(c).toMatchObject({ on: false, trace: true });
    // Read once: a later address changes nothing.
    expect(inkConfig(src('?inkTrace=off'))).toBe(c);
    const hook = (globalThis as { moravineInk?: { config: unknown; trace(): { boardCore: string; traces: unknown[] } } }).moravineInk;
    expect(hook?.config).toBe(c);
    expect(hook?.trace().boardCore).toBe('kit');
    resetInkConfig();
    inkConfig(src('?inkCond=off'));
    expect((globalThis as { moravineInk?: unknown }).moravineInk).toBeUndefined();
  });
});

describe('loading', () => {
  let bytes: Uint8Array<ArrayBuffer>;
  beforeAll(() => {
    bytes = coreBytes();
  }, 120_000);

  const env = (over: Partial<LoaderEnv> = {}) => {
    const log = { warn: vi.fn<(...a: unknown[]) => void>(), error: vi.fn<(...a: unknown[]) => void>() };
    return {
      wasm: WebAssembly,
      fetchModule: async () => new Response(bytes.slice(), { headers: { 'content-type': 'application/wasm' } }),
      switches: () => src(''),
      now: () => 0,
      ...over,
      log,
    } satisfies LoaderEnv;
  };

  afterEach(() => {
    delete (globalThis as { moravineBoardCore?: unknown }).moravineBoardCore;
  });

  it('compiles a fetched module once, however often it is asked', async () => {
    const fetchModule = vi.fn(env().fetchModule);
    const loader = new CoreLoader(env({ fetchModule }));
    const [a, b] = await Promise.all([loader.start(), loader.start()]);
    expect(a).not.toBeNull();
    expect(b).toBe(a);
    expect(fetchModule).toHaveBeenCalledTimes(1);
  });

  it('reads the whole body when streaming compilation refuses the MIME type', async () => {
    const e = env({ fetchModule: async () => new Response(bytes.slice(), { headers: { 'content-type': 'text/plain' } }) });
    const streaming = vi.spyOn(WebAssembly, 'compileStreaming');
    const whole = vi.spyOn(WebAssembly, 'compile');
    expect(await new CoreLoader(e).start()).not.toBeNull();
    expect(streaming).toHaveBeenCalledTimes(1);
    expect(whole).toHaveBeenCalledTimes(1);
    streaming.mockRestore();
    whole.mockRestore();
    expect(e.log.warn).not.toHaveBeenCalled();
  });

  it.each<[string, Partial<LoaderEnv>, RegExp]>([
    ['a non-OK answer', { fetchModule: async () => new Response('gone', { status: 404 }) }, /board-core: tải 404/],
    ['bytes that are no module', { fetchModule: async () => new Response(new Uint8Array([1, 2, 3])) }, /./],
  ])('logs one warning and yields nothing for %s', async (_name, over, cause) => {
    const e = env(over);
    expect(await new CoreLoader(e).start()).toBeNull();
    expect(e.log.warn).toHaveBeenCalledTimes(1);
    const [line, err] = e.log.warn.mock.calls[0]!;
    expect(line).toMatch(/^board-core: /);
    expect(String(err)).toMatch(cause);
  });

  it('refuses a module of another ABI as if loading had failed', async () => {
    const e = env();
    const loader = new CoreLoader(e);
    const other = coreDouble({ version: 4 });
    vi.spyOn(WebAssembly, 'compile').mockResolvedValueOnce(other);
    expect(await loader.start(new Uint8Array([0]))).toBeNull();
    expect(e.log.warn).toHaveBeenCalledTimes(1);
    expect(await loader.ensureCoreRuntime()).toBeNull();
    expect(loader.inkCoreRuntime()).toBeNull();
  });

  it('gives nothing without WebAssembly', async () => {
    const loader = new CoreLoader(env({ wasm: undefined }));
    expect(await loader.ensureCoreRuntime()).toBeNull();
    expect(await loader.ensureBoardCore()).toBeNull();
  });

  it.each<[string, string, boolean]>([
    ['the core value', '?boardCore=core', true],
    ['the kit value', '?boardCore=kit', false],
  ])('with %s the renderer gets the core outline: %s', async (_name, search, installed) => {
    const installOutline = vi.fn();
    const loader = new CoreLoader(env({ switches: () => src(search), installOutline }));
    await loader.ensureCoreRuntime();
    await loader.ensureCoreRuntime();
    expect(installOutline).toHaveBeenCalledTimes(installed ? 1 : 0);
    if (installed) expect(installOutline.mock.calls[0]![0]).toBe(loader.penOutline());
  });

  it('reads the switch from the address the page was opened with, though it changes while the module loads', async () => {
    let search = '?boardCore=core';
    const loader = new CoreLoader(env({ switches: () => src(search) }));
    const loading = loader.ensureCoreRuntime();
    search = '';
    const rt = await loading;
    expect(rt).not.toBeNull();
    expect(loader.inkCoreRuntime()).toBe(rt);
  });

  it('keeps live strokes on the kit path when the kit value is stored, though the module is loaded', async () => {
    const loader = new CoreLoader(env({ switches: () => src('', { 'moravine.boardCore': 'kit' }) }));
    const rt = await loader.ensureCoreRuntime();
    expect(rt).not.toBeNull();
    expect(loader.boardCoreRuntime()).toBe(rt);
    expect(loader.inkCoreRuntime()).toBeNull();
    expect(loader.penOutline()).toBeNull();
    expect(await loader.ensureBoardCore()).toBeNull();
    expect((globalThis as { moravineBoardCore?: unknown }).moravineBoardCore).toBeUndefined();
  });

  it('with the core value installs the outline and the diagnostics hook', async () => {
    const loader = new CoreLoader(env({ switches: () => src('?boardCore=core') }));
    const rt = await loader.ensureBoardCore();
    expect(rt).not.toBeNull();
    expect(loader.inkCoreRuntime()).toBe(rt);
    expect(loader.penOutline()?.(1, 4, [0, 0, 10, 0])?.length).toBeGreaterThan(8);
    const core = new BoardCore(rt!);
    core.rtt(0, 100);
    const hook = (globalThis as { moravineBoardCore?: { runtime: unknown; stats(): { base: number }[]; lost: number; hash: string } }).moravineBoardCore!;
    expect(hook.runtime).toBe(rt);
    expect(hook.stats().some((s) => s.base === 100)).toBe(true);
    expect(hook.lost).toBe(0);
    expect(hook.hash).toMatch(/^[0-9a-f]{16}$/);
    core.dispose();
  });
});
