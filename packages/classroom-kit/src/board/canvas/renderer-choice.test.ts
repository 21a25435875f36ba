import { afterEach, describe, expect, it } from 'vitest';
import { chooseRenderer, GPU_FAILED_LOG, GPU_OPEN_FAILED_LOG, gpuFailedFor, RendererSwitch, setGpuRendererFactory, type ChoiceFacts, type GpuHooks } from './renderer-choice';

const able: ChoiceFacts = { underlayHeld: false, flag: null, share: false, capable: true, available: true, failedBefore: false };

describe('chooseRenderer', () => {
  it.each<[string, Partial<ChoiceFacts>, 'gpu' | '2d']>([
    ['everything in place', {}, 'gpu'],
    ['asked for GPU', { flag: 'gpu' }, 'gpu'],
    ['the switch says 2d', { flag: '2d' }, '2d'],
    ['an underlay is held', { underlayHeld: true }, '2d'],
    ['a screen-share board', { share: true }, '2d'],
    ['an incapable device', { capable: false }, '2d'],
    ['no renderer module', { available: false }, '2d'],
    ['failed before on this board', { failedBefore: true }, '2d'],
  ])('%s → %s', (_, f, want) => {
    expect(chooseRenderer({ ...able, ...f })).toBe(want);
  });
});

/** A renderer that fails on demand, at creation, on paint or through its hook. */
function fakeGpu(mode: 'create' | 'paint' | 'hook' | 'fine') {
  const log: string[] = [];
  let hooks!: GpuHooks;
  setGpuRendererFactory((_canvas, _engine, h) => {
    hooks = h;
    if (mode === 'create') throw new Error('no adapter');
    log.push('created');
    return {
      backend: 'webgl2',
      resize: () => void log.push('resize'),
      paint: () => {
        log.push('paint');
        if (mode === 'paint') throw new Error('device lost');
      },
      dispose: () => void log.push('disposed'),
    };
  });
  return { log, hooks: () => hooks };
}

function switchFor(engine: object) {
  const events: unknown[][] = [];
  const sw = new RendererSwitch(engine, {
    gpuShown: () => void events.push(['shown']),
    fellBack: () => void events.push(['fellBack']),
    log: (m, r) => void events.push(['log', m, (r as Error).message]),
  });
  return { sw, events };
}

const canvas = {} as HTMLCanvasElement;
const facts = { underlayHeld: false, flag: null, share: false, capable: true };

afterEach(() => setGpuRendererFactory(null));

describe('RendererSwitch', () => {
  it('shows the GPU canvas once it has drawn its first frame', () => {
    const gpu = fakeGpu('fine');
    const { sw, events } = switchFor({});
    expect(sw.start(canvas, facts)).toBe('gpu');
    expect(sw.gpuDrawing).toBe(false);
    gpu.hooks().onFirstFrame();
    gpu.hooks().onFirstFrame();
    expect(events).toEqual([['shown']]);
    expect(sw.gpuDrawing).toBe(true);
    expect((globalThis as { moravineBoardGpu?: { mode: string; backend: string } }).moravineBoardGpu).toMatchObject({ mode: 'gpu', backend: 'webgl2' });
    sw.dispose();
    expect(gpu.log).toEqual(['created', 'disposed']);
    expect('moravineBoardGpu' in globalThis).toBe(false);
  });

  it.each<['paint' | 'hook', string]>([
    ['paint', 'device lost'],
    ['hook', 'context lost'],
  ])('a renderer failing on %s falls back to 2D for the rest of the board', (mode, reason) => {
    const gpu = fakeGpu(mode);
    const engine = {};
    const { sw, events } = switchFor(engine);
    sw.start(canvas, facts);
    if (mode === 'paint') sw.run((g) => g.paint());
    else gpu.hooks().onFail(new Error(reason));
    expect(events).toEqual([['log', GPU_FAILED_LOG, reason], ['fellBack']]);
    expect(sw.kind).toBe('2d');
    expect(sw.renderer).toBeNull();
    expect(gpu.log.at(-1)).toBe('disposed');
    expect(gpuFailedFor(engine)).toBe(true);
    // A new canvas of the same board does not try again; another board does.
    expect(switchFor(engine).sw.start(canvas, facts)).toBe('2d');
    expect(switchFor({}).sw.start(canvas, facts)).toBe('gpu');
  });

  it('a renderer that cannot be created leaves 2D in place and says so', () => {
    fakeGpu('create');
    const engine = {};
    const { sw, events } = switchFor(engine);
    expect(sw.start(canvas, facts)).toBe('2d');
    expect(events).toEqual([['log', GPU_OPEN_FAILED_LOG, 'no adapter'], ['fellBack']]);
    expect(gpuFailedFor(engine)).toBe(true);
  });
});
