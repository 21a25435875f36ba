// Ink statistics and raw pointer traces kept for the diagnostics hook
// `moravineInk`: at most the last 200 of each.

import { boardCoreSwitch, inkSettings, openedSwitchSource, type InkSettings, type SwitchSource } from './switches';

export const INK_KEEP = 200;

/** The conditioner's statistics of one stroke, with how it settled. */
export interface InkStat {
  samples: number;
  kept: number;
  latP95: readonly number[];
  latMax: readonly number[];
  latN: readonly number[];
  /** Time the core took to settle the stroke at pen-up. */
  settleMs: number;
  /** The stroke fell back to raw points. */
  fellBack: boolean;
}

export interface InkTrace {
  pointerType: string;
  dpr: number;
  /** Detected pointer grid in CSS px; 0 = none. */
  grid: number;
  /** Board units per CSS pixel at pen-down. */
  unitsPerPx: number;
  /** Client x, client y and time stamp of every coalesced event, interleaved. */
  events: number[];
}

export interface InkHook {
  config: InkSettings;
  stats(): InkStat[];
  trace(): object;
  download(): void;
}

const stats: InkStat[] = [];
const traces: InkTrace[] = [];

function keep<T>(list: T[], item: T): void {
  list.push(item);
  if (list.length > INK_KEEP) list.splice(0, list.length - INK_KEEP);
}

export function recordInkStat(s: InkStat): void {
  keep(stats, { ...s, latP95: [...s.latP95], latMax: [...s.latMax], latN: [...s.latN] });
}

export function recordInkTrace(t: InkTrace): void {
  keep(traces, { ...t, events: [...t.events] });
}

export function inkStats(): InkStat[] {
  return stats.map((s) => ({ ...s }));
}

export function inkTraces(): InkTrace[] {
  return traces.map((t) => ({ ...t, events: [...t.events] }));
}

/** Forgets what was recorded (a new page in tests). */
export function clearInkRecords(): void {
  stats.length = 0;
  traces.length = 0;
}

let config: InkSettings | null = null;

/**
 * The ink settings, read once per page load; when the conditioner or the
 * trace is on, installs the `moravineInk` hook.
 */
export function inkConfig(src: SwitchSource = openedSwitchSource()): InkSettings {
  if (config) return config;
  const c = inkSettings(src);
  config = c;
  if (c.on || c.trace) {
    const sw = boardCoreSwitch(src);
    const trace = () => ({
      time: Date.now(),
      userAgent: globalThis.navigator?.userAgent ?? '',
      dpr: globalThis.devicePixelRatio ?? 1,
      boardCore: sw,
      config: c,
      traces: inkTraces(),
    });
    const hook: InkHook = {
      config: c,
      stats: inkStats,
      trace,
      download: () => downloadJson(`ink-trace-${Date.now()}.json`, { ...trace(), stats: inkStats() }),
    };
    (globalThis as { moravineInk?: InkHook }).moravineInk = hook;
  }
  return c;
}

/** Forgets the settings read at load (a new page in tests). */
export function resetInkConfig(): void {
  config = null;
  delete (globalThis as { moravineInk?: InkHook }).moravineInk;
}

function downloadJson(name: string, data: unknown): void {
  const url = URL.createObjectURL(new Blob([JSON.stringify(data)], { type: 'application/json' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
