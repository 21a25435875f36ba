// Lazy page-wide loading of the formula engine: fetched and compiled once,
// its own instance, a failed load forgotten so that a later request tries
// again.

import mathUrl from '../../../../board-math/dist/board_math.wasm?url';
import { MathRuntime, type Log } from './instance';
import { MATH_ABI_VERSION } from './ops';
import { setPageMathRuntime } from './registry';

export { MathRuntime } from './instance';
export type { CallAnswer } from './instance';
export { MALFORMED, MATH_ABI_VERSION, OP, ST, STATUS_REASONS, VALIDATION_REASONS, mathFail, mathOk } from './ops';
export type { MathFail, MathResult, ValidationReason } from './ops';

export interface MathLoaderEnv {
  /** WebAssembly of the page; absent in a web view without it. */
  wasm: typeof WebAssembly | undefined;
  fetchModule: () => Promise<Response>;
  log: Log;
}

function pageEnv(): MathLoaderEnv {
  return { wasm: globalThis.WebAssembly, fetchModule: () => fetch(mathUrl), log: console };
}

async function compile(wasm: typeof WebAssembly, res: Response): Promise<WebAssembly.Module> {
  if (!res.ok) throw new Error(`board-math: tải ${res.status}`);
  // Streaming compilation only where the server says it is WebAssembly;
  // otherwise it would refuse the answer outright.
  const type = res.headers.get('content-type') ?? '';
  if (type.includes('application/wasm') && typeof wasm.compileStreaming === 'function') return wasm.compileStreaming(res);
  return wasm.compile(await res.arrayBuffer());
}

export class MathLoader {
  private loading: Promise<MathRuntime | null> | null = null;
  private rt: MathRuntime | null = null;
  // A module of another ABI stays so; it is not fetched again.
  private mismatch = false;

  constructor(private readonly env: MathLoaderEnv = pageEnv()) {}

  /** Idempotent: the runtime once loaded, null when it cannot be used now. */
  ensure(): Promise<MathRuntime | null> {
    if (this.rt) return Promise.resolve(this.rt);
    if (!this.env.wasm || this.mismatch) return Promise.resolve(null);
    this.loading ??= this.load(this.env.wasm).finally(() => {
      this.loading = null;
    });
    return this.loading;
  }

  runtime(): MathRuntime | null {
    return this.rt;
  }

  private async load(wasm: typeof WebAssembly): Promise<MathRuntime | null> {
    let module: WebAssembly.Module;
    try {
      module = await compile(wasm, await this.env.fetchModule());
    } catch (e) {
      this.env.log.warn('board-math: không nạp được lõi công thức — vẽ dạng chữ', e);
      return null;
    }
    const rt = MathRuntime.fromModule(module, MATH_ABI_VERSION, this.env.log);
    if (!rt) {
      this.mismatch = true;
      this.env.log.warn('board-math: lệch ABI — công thức vẽ dạng chữ');
      return null;
    }
    this.rt = rt;
    return rt;
  }
}

let page: MathLoader | null = null;
const pageLoader = (): MathLoader => (page ??= new MathLoader());

/** Loads the engine once for the page; nothing without WebAssembly or when it fails. */
export async function ensureBoardMath(): Promise<MathRuntime | null> {
  const rt = await pageLoader().ensure();
  if (rt) setPageMathRuntime(rt);
  return rt;
}
export const boardMathRuntime = (): MathRuntime | null => pageLoader().runtime();

/** Tests and the worker's stand-ins: the page's loader replaced. */
export function setMathLoader(loader: MathLoader | null): void {
  page = loader;
  setPageMathRuntime(loader?.runtime() ?? null);
}
