// The board's render worker: owns the OffscreenCanvas and the GPU renderer
// module, draws the page's batches and reports its failures once.

import { exportsOf } from '../../../../board-render/js/module.js';
import { init as loadModule, Renderer } from '../../../../board-render/js/renderer.js';
import { RENDER_ABI, type FromWorker, type GpuInit, type ToWorker } from './protocol';
import { WorkerScene } from './worker/scene';

const self = globalThis as unknown as { postMessage(m: FromWorker): void; onmessage: ((e: MessageEvent<ToWorker>) => void) | null; fonts?: FontFaceSet };

let scene: WorkerScene | null = null;
let renderer: Renderer | null = null;
let health: ReturnType<typeof setInterval> | null = null;
let failed = false;
const early: ToWorker[] = [];

const post = (m: FromWorker): void => self.postMessage(m);
const LOST = 'mất context WebGL';
const lost = (): boolean => {
  try {
    return !!renderer?.gl.isContextLost();
  } catch {
    return false;
  }
};

function fail(message: string): void {
  if (failed) return;
  failed = true;
  scene?.stop();
  scene = null;
  if (health !== null) clearInterval(health);
  try {
    renderer?.free();
  } catch {
    // Already broken.
  }
  renderer = null;
  post({ t: 'error', message });
}

async function registerFonts(m: GpuInit): Promise<void> {
  const fonts = self.fonts;
  if (!fonts || typeof FontFace !== 'function') return;
  const faces: FontFace[] = [];
  if (m.fontUrl) faces.push(new FontFace('Nunito', `url(${m.fontUrl})`, { weight: '200 1000' }));
  for (const f of m.fontFaces ?? []) faces.push(new FontFace(f.family ?? 'Nunito', `url(${f.url})`, { weight: f.weight, style: f.style ?? 'normal', ...(f.unicodeRange ? { unicodeRange: f.unicodeRange } : {}) }));
  if (m.italicFontUrl) faces.push(new FontFace('Nunito Math Italic', `url(${m.italicFontUrl})`, { style: 'italic' }));
  if (m.mathFontUrl) faces.push(new FontFace('Vantor Math', `url(${m.mathFontUrl})`));
  const loads = faces.map((f) =>
    f.load().then(
      (ok) => void fonts.add(ok),
      () => undefined,
    ),
  );
  const all = Promise.all(loads);
  // System fonts rather than a board that waits; faces that come later have the text drawn again.
  const late = await Promise.race([all.then(() => false), new Promise<boolean>((r) => setTimeout(() => r(true), 1_000))]);
  if (late) void all.then(() => scene?.restyle());
}

async function start(m: GpuInit): Promise<void> {
  try {
    await registerFonts(m);
    await loadModule(m.wasmUrl);
    const abi = Renderer.abi();
    if (abi !== RENDER_ABI) throw new Error(`board-render ABI ${abi} ≠ ${RENDER_ABI}`);
    const r = await Renderer.create(m.canvas, m.preferWebGpu, m.msaa !== false);
    renderer = r;
    m.canvas.addEventListener('webglcontextlost', (e: Event) => {
      e.preventDefault();
      fail(LOST);
    });
    scene = new WorkerScene(r, {
      post,
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      now: () => performance.now(),
      // A draw can meet the lost context before its event arrives.
      fail: (reason) => fail(lost() ? LOST : reason),
    });
    post({ t: 'ready', backend: r.backend() });
    health = setInterval(() => {
      if (renderer && !renderer.healthy()) fail(lost() ? LOST : 'GPU hỏng (mất thiết bị / lỗi)');
    }, 1_000);
    for (const e of early.splice(0)) handle(e);
    scene.schedule();
  } catch (e) {
    fail(`khởi tạo: ${String(e)}`);
  }
}

function handle(m: ToWorker): void {
  if (failed) return;
  switch (m.t) {
    case 'init':
      void start(m);
      return;
    case 'frame':
      if (!scene) early.push(m);
      else scene.frame(m);
      return;
    case 'stats':
      if (!scene || !renderer) return void early.push(m);
      post({ t: 'stats', stats: { ...scene.stats(), ...memory() } });
      return;
    case 'lose':
      renderer?.gl.getExtension('WEBGL_lose_context')?.loseContext();
      return;
  }
}

function memory(): { wasmMb: number; heapMb: number; peakMb: number } {
  const mb = (b: number): number => b / (1024 * 1024);
  try {
    return { wasmMb: mb(exportsOf().memory.buffer.byteLength), heapMb: mb(Renderer.heap_live()), peakMb: mb(Renderer.heap_peak()) };
  } catch {
    return { wasmMb: mb(exportsOf().memory.buffer.byteLength), heapMb: 0, peakMb: 0 };
  }
}

self.onmessage = (e: MessageEvent<ToWorker>) => handle(e.data);
