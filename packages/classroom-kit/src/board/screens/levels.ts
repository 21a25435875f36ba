// The three board UI levels: the same tools everywhere, different wording
// and presentation. The tools a level allows, and the nearest allowed pen.

import { INKS, SIZES, type Ink, type SizeName, type Tool } from '../model/vocab';
import { hasKey, type Translate } from './texts';

export type UiLevel = 'G1_2' | 'G3_5' | 'G6_12';
export const UI_LEVELS: readonly UiLevel[] = ['G1_2', 'G3_5', 'G6_12'];
export const DEFAULT_LEVEL: UiLevel = 'G3_5';

export interface LevelTools {
  tools: readonly Tool[];
  colors: readonly Ink[];
  sizes: readonly SizeName[];
  /** False: colours and sizes sit in a pop-up. */
  inline: boolean;
  redo: boolean;
  shapes: boolean;
  image: boolean;
}

const FULL: LevelTools = {
  tools: ['select', 'hand', 'pen', 'highlight', 'eraser', 'text', 'math'],
  colors: INKS,
  sizes: SIZES,
  inline: false,
  redo: true,
  shapes: true,
  image: true,
};

export const LEVEL_TOOLS: Readonly<Record<UiLevel, LevelTools>> = { G1_2: FULL, G3_5: FULL, G6_12: FULL };

/** A level from the school's answer; anything else is the middle level. */
export function uiLevelOf(v: string | null | undefined): UiLevel {
  return v === 'G1_2' || v === 'G6_12' ? v : DEFAULT_LEVEL;
}

/** The value of `data-ui-level`. */
export function levelAttr(level: UiLevel): 'g12' | 'g35' | 'g612' {
  return level === 'G1_2' ? 'g12' : level === 'G6_12' ? 'g612' : 'g35';
}

const SUFFIX: Readonly<Record<UiLevel, string>> = { G1_2: '_g12', G3_5: '', G6_12: '_g612' };

/** The level's variant of a key when the table has one, else the key. */
export function tierKey(key: string, level: UiLevel, t?: Translate): string {
  const suffix = SUFFIX[level];
  if (!suffix) return key;
  const variant = key + suffix;
  return t && hasKey(t, variant) ? variant : key;
}

/** A lookup that reads the level's variants. */
export function tierT(t: Translate, level: UiLevel): Translate {
  return (key, vars) => t(tierKey(key, level, t), vars);
}

export interface PenPick {
  tool: Tool;
  color: Ink;
  size: SizeName;
}

/** The nearest allowed pick: laser and shapes are always allowed, an unknown tool becomes the pen. */
export function fitLevel(level: UiLevel, pick: PenPick): PenPick {
  const lt = LEVEL_TOOLS[level];
  const toolOk =
    pick.tool === 'laser' ||
    (pick.tool === 'shape' && lt.shapes) ||
    (pick.tool === 'image' && lt.image) ||
    lt.tools.includes(pick.tool);
  return {
    tool: toolOk ? pick.tool : 'pen',
    color: lt.colors.includes(pick.color) ? pick.color : 'black',
    size: lt.sizes.includes(pick.size) ? pick.size : lt.sizes[0]!,
  };
}
