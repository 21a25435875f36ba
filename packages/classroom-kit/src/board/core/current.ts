// The page's loaded board core, for modules that only use it when it is
// there (the pen front, the engine's core lane). They read it from here
// rather than from the loader, so that importing them never pulls in the
// module's bytes (nor a bundler's asset import, which plain Node cannot load).

import type { CoreRuntime } from './runtime';

let current: () => CoreRuntime | null = () => null;
let ink: () => CoreRuntime | null = () => null;

/** Installed by the loader when it is imported. */
export function setCurrentCore(runtime: () => CoreRuntime | null, inkRuntime: () => CoreRuntime | null): void {
  current = runtime;
  ink = inkRuntime;
}

/** The loaded core, or null. */
export const currentCoreRuntime = (): CoreRuntime | null => current();
/** The core for the live-stroke lane: only when the switch was on at load. */
export const currentInkCoreRuntime = (): CoreRuntime | null => ink();
