// Which board-core machinery an engine uses, made on first use: the live
// lane when the engine was given the core runtime, or was given none and
// the `boardCore` switch chose the core for the page's one, and the ink conditioner when the `inkCond` setting is on
// (or the engine option supplies one) and a core runtime is loaded.

import { CoreRuntime, InkConditioner } from '../core/bridge';
import { currentCoreRuntime, currentInkCoreRuntime } from '../core/current';
import { inkConfig } from '../core/ink-diag';
import { CoreLane, type CoreLaneHost } from './core-lane';

export interface InkOption {
  runtime?: CoreRuntime;
  delta?: number;
  lookahead?: number;
}

export interface CondParts {
  ic: InkConditioner;
  delta: number;
  lookahead: number;
  /** The clock the pointer samples' times are on. */
  now(): number;
}

export interface CoreParts {
  lane(): CoreLane | null;
  cond(): CondParts | null;
  rtt(ms: number): void;
  dispose(): void;
}

const DELTA = 0.18;
const LOOKAHEAD = 3;

/**
 * `core`: a CoreRuntime turns the live lane on; absent = the page's core
 * when the switch chose it; anything else leaves the kit path. `ink`: false = off; an object = on with its settings; absent = the
 * page's switch, over the loaded runtime.
 */
export function coreParts(core: unknown, ink: unknown, host: Omit<CoreLaneHost, 'wall' | 'ownLost'> & { mono?: () => number }): CoreParts {
  let lane: CoreLane | null = null;
  let cond: CondParts | null | undefined;
  let disposed = false;
  const mono = host.mono ?? (() => performance.now());
  return {
    lane() {
      if (disposed) return null;
      if (lane) return lane;
      // Not given: the page's core, only when the switch chose the core path (asked again until it has loaded).
      const rt = core instanceof CoreRuntime ? core : core === undefined ? currentInkCoreRuntime() : null;
      if (!rt) return null;
      lane = new CoreLane(rt, { ...host, wall: () => Date.now(), ownLost: () => {} });
      return lane;
    },
    cond() {
      if (disposed || ink === false) return null;
      if (cond !== undefined) return cond;
      let settings: InkOption | null = null;
      if (ink && typeof ink === 'object') settings = ink as InkOption;
      else {
        const cfg = inkConfig();
        if (cfg.on) settings = { delta: cfg.delta, lookahead: cfg.lookahead };
      }
      const rt = settings ? (settings.runtime ?? currentCoreRuntime()) : null;
      // Not loaded yet: asked again at the next stroke.
      if (!settings || !rt) return null;
      cond = { ic: new InkConditioner(rt), delta: settings.delta ?? DELTA, lookahead: settings.lookahead ?? LOOKAHEAD, now: mono };
      return cond;
    },
    rtt(ms) {
      lane?.rtt(ms);
    },
    dispose() {
      disposed = true;
      lane?.dispose();
      cond?.ic.dispose();
    },
  };
}
