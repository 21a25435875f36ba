// The in-memory board: the flat form of the wire's BoardObject, in board
// units, and the state of one loaded page.

import type { ObjectType, SubjectFamily } from '../../generated/moravine/collab/v1/op_pb';
import type { Background } from './background';
import type { KeptBoxes } from './boxes';

/** Frame in board units; x, y the top-left corner. */
export interface BBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface RunStyle {
  color: string;
  fontSize: number;
  bold: boolean;
  italic: boolean;
}

export interface BRun extends RunStyle {
  text: string;
  /** LaTeX of a formula run; present only for one. */
  math?: string;
}

/**
 * Canonical form: `trace`, `dashed`, `bold`, `italic` only when true; `runs`
 * only with two or more runs or a formula run, their texts joined equal to
 * `text`. `locked` and `rotation` may be present with false / 0.
 */
export interface BProps {
  /** Absolute pairs [x0, y0, x1, y1, …] in board units; a text box's anchor. */
  points: number[];
  color?: string;
  size?: number;
  box?: BBox;
  text?: string;
  fontSize?: number;
  assetId?: string;
  /** Hundredths of a degree; absent = 0. */
  rotation?: number;
  locked?: boolean;
  trace?: boolean;
  dashed?: boolean;
  brush?: number;
  /** Brush 2: one width factor per point. */
  ink?: Uint8Array;
  bold?: boolean;
  italic?: boolean;
  runs?: BRun[];
}

export interface BObject {
  id: string;
  type: ObjectType;
  /** Empty unless the object is a piece of a long stroke. */
  groupId: string;
  zKey: string;
  props: BProps;
}

/** Class view in wire units: top-left corner in tenths, zoom per mille. */
export interface PageView {
  x: number;
  y: number;
  zoom: number;
}

export interface PageState {
  /** From `pageObjects`, so that its writes are counted. */
  objects: Map<string, BObject>;
  /** Obsolete text locks: object id → uid holding it. */
  locks: Map<string, string>;
  /** Local time each lock was applied. */
  lockAt: Map<string, number>;
  /** Highest seq applied: the snapshot's, then each op's. */
  seq: number;
  /** Key of the locked background image in the engine's image store. */
  bg?: string;
  /** Committed class view; absent = whole page. */
  view?: PageView;
  /** Absent = the default background. */
  background?: Background;
  /** Hit boxes of the objects, from the first hit test on; applyToPage keeps them current. */
  boxes?: KeptBoxes;
}

const WRITES = Symbol('writes');
type Counted = Map<string, BObject> & { [WRITES]: number };

const mapSet = Map.prototype.set;
const mapDelete = Map.prototype.delete;
const mapClear = Map.prototype.clear;

function countedSet(this: Counted, id: string, o: BObject): Counted {
  this[WRITES]++;
  return mapSet.call(this, id, o) as Counted;
}

function countedDelete(this: Counted, id: string): boolean {
  const had = mapDelete.call(this, id);
  if (had) this[WRITES]++;
  return had;
}

function countedClear(this: Counted): void {
  if (this.size > 0) this[WRITES]++;
  mapClear.call(this);
}

/**
 * A Map of objects that counts its writes, whoever makes them, so that what
 * is made from the objects (the hit boxes) sees in one comparison whether
 * it is still current. Still a plain Map to everything else: the counter
 * and the counting methods are hidden from enumeration, equality and clones.
 */
export function pageObjects(entries?: Iterable<readonly [string, BObject]>): Map<string, BObject> {
  const m = new Map<string, BObject>();
  Object.defineProperties(m, {
    [WRITES]: { value: 0, writable: true },
    set: { value: countedSet },
    delete: { value: countedDelete },
    clear: { value: countedClear },
  });
  if (entries) for (const [id, o] of entries) m.set(id, o);
  return m;
}

/** Writes to a map from `pageObjects` so far; -1 for any other map. */
export function writesOf(objects: Map<string, BObject>): number {
  return (objects as Partial<Counted>)[WRITES] ?? -1;
}

export function newPage(seq = 0): PageState {
  return { objects: pageObjects(), locks: new Map(), lockAt: new Map(), seq };
}

export type PageChange =
  | { kind: 'add' | 'props' | 'delete' | 'reorder' | 'lock'; id: string }
  | { kind: 'clear'; ids: string[]; removed: BObject[]; partial: boolean }
  | { kind: 'restore'; clearSeq: number }
  | { kind: 'transform'; ids: string[] }
  | { kind: 'background' | 'view' | 'none' };

export interface BoardOptions {
  showAuthors: boolean;
  spotlightSound: boolean;
  readAloud: boolean;
  /** Absent or null: the class's own subject. */
  mathFamily?: SubjectFamily | null;
}

export const DEFAULT_BOARD_OPTIONS: Readonly<BoardOptions> = {
  showAuthors: false,
  spotlightSound: true,
  readAloud: true,
};

/** Board permission as the client sees it. */
export interface Perm {
  /** Every student allowed to write, present or not. */
  writers: readonly string[];
  /** Students who join later may write. */
  auto: boolean;
  /** Student at the board; empty = none. */
  stage: string;
  version: number;
  // A student's work board only.
  ownerUid?: string;
  showcase?: boolean;
  ownerLocked?: boolean;
}

export const NO_PERM: Readonly<Perm> = { writers: [], auto: false, stage: '', version: 0 };

export interface ShowcaseCmd {
  workspaceId: string;
  pageId?: string;
  showName: boolean;
  ownerLocked: boolean;
}

export interface ShowcaseInfo {
  workspaceId: string;
  pageId: string;
  ownerUid: string;
  showName: boolean;
  ownerLocked: boolean;
  /** Empty = unknown. */
  byUid: string;
}
