// The page's loaded board core, for modules that only use it when it is
// there (the pen front, the engine's core lane). They read it from here
// rather than from the loader, so that importing them never pulls in the
// module's bytes (nor a bundler's asset import, which plain Node cannot load).

import type { CoreRuntime } from './runtime';

let current: () => CoreRuntime | null = () => null;
let ink: () => CoreRuntime | null = () => null;
let loader: (() => Promise<CoreRuntime | null>) | null = null;

/** Installed by the loader when it is imported. */
export function setCurrentCore(runtime: () => CoreRuntime | null, inkRuntime: () => CoreRuntime | null): void {
  current = runtime;
  ink = inkRuntime;
}

/** Installed by the loader: how a board that was given no core loads the page's one. */
export function setCoreLoader(load: (() => Promise<CoreRuntime | null>) | null): void {
  loader = load;
}

/**
 * Loads the page's core once (later calls share the load); null when it
 * cannot be used or no loader is installed (a page without the module).
 */
export function loadCurrentCore(): Promise<CoreRuntime | null> {
  return loader ? loader().catch(() => null) : Promise.resolve(null);
}

/** The loaded core, or null. */
export const currentCoreRuntime = (): CoreRuntime | null => current();
/** The core for the live-stroke lane: only when the switch was on at load. */
export const currentInkCoreRuntime = (): CoreRuntime | null => ink();
