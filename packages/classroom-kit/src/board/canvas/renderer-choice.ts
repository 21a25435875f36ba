// Which renderer paints a board, and the fall back to Canvas 2D when the GPU
// renderer fails: once failed, a board stays on 2D for the rest of its life.

import type { PixelBox } from '../render/sizing';

export type RenderKind = 'gpu' | '2d';

export interface ChoiceFacts {
  /** Something lies under the ink (a shared screen, a quiz deck). */
  underlayHeld: boolean;
  /** The render switch ("2d", "gpu" or unset). */
  flag: string | null;
  share: boolean;
  capable: boolean;
  available: boolean;
  failedBefore: boolean;
}

export function chooseRenderer(f: ChoiceFacts): RenderKind {
  if (f.underlayHeld || f.flag === '2d' || f.share || !f.capable || !f.available || f.failedBefore) return '2d';
  return 'gpu';
}

/** The GPU renderer as the canvas drives it. */
export interface GpuRenderer {
  readonly backend: string;
  resize(box: PixelBox, scale: number, colors: Record<string, unknown>): void;
  /** Paints the page; the renderer calls `onFirstFrame` once it has drawn. */
  paint(): void;
  stats?(): unknown;
  loseContext?(): void;
  dispose(): void;
}

export interface GpuHooks {
  onFirstFrame(): void;
  onFail(reason: unknown): void;
}

/** `available` says whether another GPU board may open now. */
export type GpuFactory = ((canvas: HTMLCanvasElement, engine: object, hooks: GpuHooks) => GpuRenderer) & { available?(): boolean };

let factory: GpuFactory | null = null;

/** The GPU renderer module registers itself here; null takes it away. */
export function setGpuRendererFactory(f: GpuFactory | null): void {
  factory = f;
}

export const gpuRendererFactory = (): GpuFactory | null => factory;

const failedBoards = new WeakSet<object>();

export const gpuFailedFor = (engine: object): boolean => failedBoards.has(engine);

export const GPU_FAILED_LOG = '[bảng] bộ vẽ GPU hỏng, dùng Canvas 2D:';
export const GPU_OPEN_FAILED_LOG = '[bảng] không mở được bộ vẽ GPU:';

export interface SwitchHost {
  /** The GPU has drawn its first frame: hide the static 2D canvas. */
  gpuShown(): void;
  /** Back to the 2D layers; repaint everything. */
  fellBack(): void;
  log(message: string, reason: unknown): void;
}

/**
 * Holds the GPU renderer of one canvas, if any: created when chosen,
 * replaced by 2D on its first failure, and published for diagnosis.
 */
export class RendererSwitch {
  private gpu: GpuRenderer | null = null;
  private drawn = false;
  kind: RenderKind = '2d';

  constructor(
    private readonly engine: object,
    private readonly host: SwitchHost,
  ) {}

  get renderer(): GpuRenderer | null {
    return this.gpu;
  }

  /** True once the GPU has drawn: 2D keeps only the chrome. */
  get gpuDrawing(): boolean {
    return this.gpu !== null && this.drawn;
  }

  start(canvas: HTMLCanvasElement, facts: Omit<ChoiceFacts, 'available' | 'failedBefore'>): RenderKind {
    const make = factory;
    const kind = chooseRenderer({ ...facts, available: make !== null && (make.available?.() ?? true), failedBefore: gpuFailedFor(this.engine) });
    if (kind === '2d' || !make) return (this.kind = '2d');
    try {
      this.gpu = make(canvas, this.engine, {
        onFirstFrame: () => {
          if (!this.gpu || this.drawn) return;
          this.drawn = true;
          this.host.gpuShown();
        },
        onFail: (reason) => this.fail(reason, GPU_FAILED_LOG),
      });
      this.kind = 'gpu';
    } catch (e) {
      this.fail(e, GPU_OPEN_FAILED_LOG);
    }
    publishDiagnostics(this);
    return this.kind;
  }

  /** Runs a call on the GPU renderer; a throw counts as its failure. */
  run(fn: (g: GpuRenderer) => void): void {
    const g = this.gpu;
    if (!g) return;
    try {
      fn(g);
    } catch (e) {
      this.fail(e, GPU_FAILED_LOG);
    }
  }

  /** Why the GPU renderer was given up, if it was. */
  failure: string | null = null;

  private fail(reason: unknown, message: string): void {
    failedBoards.add(this.engine);
    this.failure = String(reason);
    this.host.log(message, reason);
    const g = this.gpu;
    this.gpu = null;
    this.drawn = false;
    this.kind = '2d';
    try {
      g?.dispose();
    } catch {
      // A broken renderer may fail to dispose as well; it is gone either way.
    }
    publishDiagnostics(this);
    this.host.fellBack();
  }

  dispose(): void {
    const g = this.gpu;
    this.gpu = null;
    g?.dispose();
    if (current === this) publishDiagnostics(null);
  }
}

let current: RendererSwitch | null = null;

interface GpuDiagnostics {
  stats(): unknown;
  backend: string;
  mode: RenderKind;
  failure: string | null;
  loseContext(): void;
}

function publishDiagnostics(s: RendererSwitch | null): void {
  current = s;
  const g = globalThis as { moravineBoardGpu?: GpuDiagnostics };
  if (!s) {
    delete g.moravineBoardGpu;
    return;
  }
  g.moravineBoardGpu = {
    stats: () => s.renderer?.stats?.() ?? null,
    backend: s.renderer?.backend ?? 'canvas2d',
    mode: s.kind,
    failure: s.failure,
    loseContext: () => s.renderer?.loseContext?.(),
  };
}
