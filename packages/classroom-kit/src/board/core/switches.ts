// The board's local switches: read from the page address first (and then
// kept in local storage), else from local storage, else the build default.

export interface KeyValue {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface SwitchSource {
  /** The page address's query, as in location.search. */
  search: string;
  /** Null when local storage cannot be used. */
  storage: KeyValue | null;
}

/** The two values of the boardCore switch. */
export const BOARD_CORE_ON = 'core';
export const BOARD_CORE_OFF = 'kit';
/** The path used when nothing chose one. */
export const BOARD_CORE_DEFAULT = BOARD_CORE_OFF;

export type BoardCoreSwitch = typeof BOARD_CORE_ON | typeof BOARD_CORE_OFF;

export interface InkSettings {
  on: boolean;
  delta: number;
  lookahead: number;
  trace: boolean;
}

/**
 * One switch: a value that `parse` accepts (undefined = ignored). A URL value
 * that is accepted is written to storage; storage failures are silent.
 */
function readSwitch<T>(src: SwitchSource, param: string, key: string, parse: (v: string) => T | undefined, fallback: T): T {
  const fromUrl = new URLSearchParams(src.search).get(param);
  if (fromUrl !== null && fromUrl !== '') {
    const v = parse(fromUrl);
    if (v !== undefined) {
      try {
        src.storage?.setItem(key, fromUrl);
      } catch {
        // Storage that cannot be written keeps the value for this page only.
      }
      return v;
    }
  }
  try {
    const stored = src.storage?.getItem(key) ?? null;
    if (stored !== null && stored !== '') {
      const v = parse(stored);
      if (v !== undefined) return v;
    }
  } catch {
    // Storage that cannot be read: the build default.
  }
  return fallback;
}

function clampedNumber(lo: number, hi: number, round: boolean): (v: string) => number | undefined {
  return (v) => {
    const n = Number(v.trim());
    if (v.trim() === '' || !Number.isFinite(n)) return undefined;
    const c = Math.min(hi, Math.max(lo, n));
    return round ? Math.floor(c + 0.5) : c;
  };
}

const onOff = (v: string): boolean => v === 'on';

export function boardCoreSwitch(src: SwitchSource): BoardCoreSwitch {
  const parse = (v: string): BoardCoreSwitch | undefined => (v === BOARD_CORE_ON || v === BOARD_CORE_OFF ? v : undefined);
  return readSwitch(src, 'boardCore', 'moravine.boardCore', parse, BOARD_CORE_DEFAULT);
}

export function inkSettings(src: SwitchSource): InkSettings {
  return {
    on: readSwitch(src, 'inkCond', 'moravine.inkCond', onOff, true),
    delta: readSwitch(src, 'inkSettleDelta', 'moravine.inkSettleDelta', clampedNumber(0, 0.5, false), 0.18),
    lookahead: readSwitch(src, 'inkLookahead', 'moravine.inkLookahead', clampedNumber(0, 8, true), 3),
    trace: readSwitch(src, 'inkTrace', 'moravine.inkTrace', onOff, false),
  };
}

/** The page's own address and local storage; storage that throws on access is none. */
export function pageSwitchSource(): SwitchSource {
  let storage: KeyValue | null = null;
  try {
    storage = globalThis.localStorage ?? null;
  } catch {
    storage = null;
  }
  let search = '';
  try {
    search = globalThis.location?.search ?? '';
  } catch {
    search = '';
  }
  return { search, storage };
}

let opened: SwitchSource | null = null;

/**
 * Keeps the page's address as it was opened: the board loads later, after
 * the router may have rewritten the address (a redirect to sign-in drops the
 * query). The first call wins.
 */
export function noteOpenedSwitches(src: SwitchSource = pageSwitchSource()): void {
  opened ??= src;
}

/** The switches as the page was opened when that was noted, else the page as it is now. */
export function openedSwitchSource(): SwitchSource {
  return opened ?? pageSwitchSource();
}

/** Forgets the noted address (a new page in tests). */
export function forgetOpenedSwitches(): void {
  opened = null;
}
