// Types of the GPU board's renderer for TypeScript callers (the render worker).

/** Loads the module once: from a URL, a Response, its bytes or a compiled module. */
export function init(source: string | URL | Response | ArrayBuffer | ArrayBufferView | WebAssembly.Module): Promise<WebAssembly.Instance>;

export const BUFFER_LIMIT: number;

export interface View {
  x: number;
  y: number;
  zoom: number;
  scale: number;
  dot: number;
}

/** The view a renderer draws with: zoom 0.05..64, scale 0.01..100, non-finite values replaced. */
export function clampView(x: number, y: number, zoom: number, scale: number, dot: number): View;

type F32 = Float32Array | ArrayLike<number>;
type U32 = Uint32Array | ArrayLike<number>;
type Bytes = Uint8Array | ArrayLike<number> | null | undefined;

export class Renderer {
  static abi(): number;
  static heap_live(): number;
  static heap_peak(): number;
  /** WebGL 2 on the canvas (WebGPU is never available here); rejects when it cannot. */
  static create(canvas: HTMLCanvasElement | OffscreenCanvas, preferWebGpu?: boolean, msaa?: boolean): Promise<Renderer>;
  readonly gl: WebGL2RenderingContext;
  /** Passes drawn so far: a frame with only live changes draws no static pass. */
  readonly passes: { static: number; frames: number };
  backend(): string;
  healthy(): boolean;
  resize(width: number, height: number): void;
  set_view(x: number, y: number, zoom: number, scale: number, dotRadius: number): void;
  set_colors(bg: number, grid: number, gridOn: boolean): void;
  put(handle: number, kind: number, rgba: number, geometry: F32, points: F32, widthBytes: Bytes): void;
  put_image(handle: number, pw: number, ph: number, x: number, y: number, w: number, h: number, rotation: number, pivotX: number, pivotY: number): boolean;
  image_rows(handle: number, firstRow: number, bytes: Uint8Array | Uint8ClampedArray): void;
  remove(handle: number): void;
  clear(): void;
  set_order(handles: U32): void;
  set_skip(handles: U32): void;
  set_xf(matrix: F32, handles: U32): void;
  begin_live(): void;
  put_live(handle: number, kind: number, rgba: number, alpha: number, geometry: F32, points: F32, widthBytes: Bytes): void;
  end_live(): void;
  /** Draws when something changed; true when a frame was drawn. Throws on a GPU error. */
  render(): boolean;
  compact_idle(): boolean;
  last_draws(): number;
  free(): void;
}
