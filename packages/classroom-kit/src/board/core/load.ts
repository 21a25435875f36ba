// Page-wide loading of the board core: compiled once, the boardCore switch
// read once after the load, and the diagnostics hooks.

import coreUrl from '../../../../board-core/dist/board_core.wasm?url';
import { liveBoardCores, type CoreStats } from './board-core';
import { setCoreLoader, setCurrentCore } from './current';
import { setCoreOutline } from '../render/pen';
import { CoreRuntime, type RuntimeOptions } from './runtime';
import { BOARD_CORE_ON, boardCoreSwitch, openedSwitchSource, type BoardCoreSwitch, type SwitchSource } from './switches';

export { BOARD_CORE_DEFAULT, BOARD_CORE_OFF, BOARD_CORE_ON, boardCoreSwitch, inkSettings } from './switches';
export type { BoardCoreSwitch, InkSettings, SwitchSource } from './switches';
export { INK_KEEP, inkConfig, inkStats, inkTraces, recordInkStat, recordInkTrace } from './ink-diag';
export type { InkStat, InkTrace } from './ink-diag';

/** The module's bytes, or a function that fetches it. */
export type CoreSource = Uint8Array | ArrayBuffer | (() => Promise<Response>);

/**
 * The outline builder the Canvas 2D renderer draws brush 1 with while the
 * core path is on: a flat polygon in board units, or null.
 */
export type PenOutline = (brush: number, size: number, points: ArrayLike<number>) => Float32Array | null;

export interface BoardCoreHook {
  runtime: CoreRuntime;
  stats(): CoreStats[];
  readonly lost: number;
  readonly hash: string | undefined;
}

export interface LoaderEnv {
  /** WebAssembly of the page; absent in a web view without it. */
  wasm: typeof WebAssembly | undefined;
  fetchModule: () => Promise<Response>;
  switches: () => SwitchSource;
  log: Pick<Console, 'warn' | 'error'>;
  runtime?: RuntimeOptions;
  now: () => number;
  /** Makes the outline the Canvas 2D renderer's pen v1 outline; absent = the renderer keeps its own. */
  installOutline?: (outline: PenOutline) => void;
}

function pageEnv(): LoaderEnv {
  return {
    wasm: globalThis.WebAssembly,
    fetchModule: () => fetch(coreUrl),
    switches: openedSwitchSource,
    log: console,
    now: () => performance.now(),
    installOutline: setCoreOutline,
  };
}

async function compile(wasm: typeof WebAssembly, source: CoreSource): Promise<WebAssembly.Module> {
  if (typeof source !== 'function') return wasm.compile(source instanceof Uint8Array ? source.slice() : source);
  const res = await source();
  if (!res.ok) throw new Error(`board-core: tải ${res.status}`);
  try {
    return await wasm.compileStreaming(res.clone());
  } catch {
    // A web view or server that serves the module with another MIME type.
    return wasm.compile(await res.arrayBuffer());
  }
}

export class CoreLoader {
  private loading: Promise<CoreRuntime | null> | null = null;
  private rt: CoreRuntime | null = null;
  private sw: BoardCoreSwitch | null = null;
  private opened: SwitchSource | null = null;
  private outline: PenOutline | null = null;

  constructor(private readonly env: LoaderEnv = pageEnv()) {}

  /** Compiles and instantiates the module once; null when it cannot be used. */
  start(source: CoreSource = this.env.fetchModule): Promise<CoreRuntime | null> {
    if (!this.loading) this.loading = this.load(source);
    return this.loading;
  }

  private async load(source: CoreSource): Promise<CoreRuntime | null> {
    const wasm = this.env.wasm;
    try {
      if (!wasm) throw new Error('no WebAssembly');
      const module = await compile(wasm, source);
      const rt = CoreRuntime.fromModule(module, { now: this.env.now, log: this.env.log, ...this.env.runtime });
      if (!rt) throw new Error('ABI mismatch');
      this.rt = rt;
      return rt;
    } catch (e) {
      this.env.log.warn('board-core: không tải được lõi, bảng dùng đường riêng của bộ kit', e);
      return null;
    }
  }

  /** The runtime, loaded always (class view, transforms and the brush use it). */
  async ensureCoreRuntime(): Promise<CoreRuntime | null> {
    if (!this.env.wasm) return null;
    // The address as the page was opened: the router may rewrite it while the module loads.
    this.opened ??= this.env.switches();
    const rt = await this.start();
    if (!rt) return null;
    if (this.sw === null) {
      this.sw = boardCoreSwitch(this.opened);
      if (this.sw === BOARD_CORE_ON) this.install(rt);
    }
    return rt;
  }

  /** The runtime only when the boardCore switch chooses the core path. */
  async ensureBoardCore(): Promise<CoreRuntime | null> {
    const sw = this.sw ?? boardCoreSwitch(this.env.switches());
    if (sw !== BOARD_CORE_ON) return null;
    return this.ensureCoreRuntime();
  }

  /** The runtime for the live-stroke lane: only when the switch was on at load. */
  inkCoreRuntime(): CoreRuntime | null {
    return this.sw === BOARD_CORE_ON ? this.rt : null;
  }

  boardCoreRuntime(): CoreRuntime | null {
    return this.rt;
  }

  /** The core's pen v1 outline, installed while the core path is on. */
  penOutline(): PenOutline | null {
    return this.outline;
  }

  private install(rt: CoreRuntime): void {
    this.outline = (brush, size, points) => rt.outline(brush, size, points)?.polygon ?? null;
    this.env.installOutline?.(this.outline);
    const now = this.env.now;
    let hash: string | undefined;
    const hook: BoardCoreHook = {
      runtime: rt,
      stats: () => [...liveBoardCores].flatMap((c) => c.stats(now()) ?? []),
      get lost() {
        return rt.lost;
      },
      get hash() {
        hash ??= rt.sampleHash();
        return hash;
      },
    };
    (globalThis as { moravineBoardCore?: BoardCoreHook }).moravineBoardCore = hook;
  }
}

let page: CoreLoader | null = null;
const pageLoader = (): CoreLoader => (page ??= new CoreLoader());

export const startBoardCore = (source?: CoreSource): Promise<CoreRuntime | null> => pageLoader().start(source);
export const ensureCoreRuntime = (): Promise<CoreRuntime | null> => pageLoader().ensureCoreRuntime();
export const ensureBoardCore = (): Promise<CoreRuntime | null> => pageLoader().ensureBoardCore();
export const inkCoreRuntime = (): CoreRuntime | null => pageLoader().inkCoreRuntime();
export const boardCoreRuntime = (): CoreRuntime | null => pageLoader().boardCoreRuntime();
export const corePenOutline = (): PenOutline | null => pageLoader().penOutline();

setCurrentCore(boardCoreRuntime, inkCoreRuntime);
setCoreLoader(ensureCoreRuntime);
