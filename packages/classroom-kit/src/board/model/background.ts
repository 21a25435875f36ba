// Page backgrounds: one name per PageBackground value 1…15, and the split
// into a board colour and a pattern that the background picker shows.

import { PageBackground } from '../../generated/moravine/collab/v1/op_pb';

/** In PageBackground order: index + 1 is the wire value. */
export const BACKGROUNDS = [
  'plain',
  'dots',
  'oli',
  'lines',
  'grid',
  'chalk_black',
  'chalk_green',
  'chalk_black_dots',
  'chalk_black_lines',
  'chalk_black_grid',
  'chalk_black_oli',
  'chalk_green_dots',
  'chalk_green_lines',
  'chalk_green_grid',
  'chalk_green_oli',
] as const;
export type Background = (typeof BACKGROUNDS)[number];
export const DEFAULT_BACKGROUND: Background = 'plain';

export type BoardColor = 'white' | 'green' | 'black';
export type BackgroundPattern = 'plain' | 'dots' | 'lines' | 'grid' | 'oli';

const known: ReadonlySet<string> = new Set(BACKGROUNDS);

export function isBackground(v: string): v is Background {
  return known.has(v);
}

/** UNSPECIFIED and numbers of a newer server give the default. */
export function backgroundFromProto(v: PageBackground | number): Background {
  return BACKGROUNDS[v - 1] ?? DEFAULT_BACKGROUND;
}

export function backgroundToProto(b: Background): PageBackground {
  const i = BACKGROUNDS.indexOf(b);
  return i < 0 ? PageBackground.PLAIN : ((i + 1) as PageBackground);
}

/** A GraphQL BoardBackground name ("CHALK_GREEN_GRID"). */
export function backgroundFromName(name: string | null | undefined): Background {
  const v = (name ?? '').toLowerCase();
  return isBackground(v) ? v : DEFAULT_BACKGROUND;
}

export function backgroundColor(b: Background): BoardColor {
  if (b.startsWith('chalk_black')) return 'black';
  if (b.startsWith('chalk_green')) return 'green';
  return 'white';
}

export function backgroundPattern(b: Background): BackgroundPattern {
  const color = backgroundColor(b);
  if (color === 'white') return b as BackgroundPattern;
  const rest = b.slice(`chalk_${color}`.length);
  return rest === '' ? 'plain' : (rest.slice(1) as BackgroundPattern);
}

export function composeBackground(color: BoardColor, pattern: BackgroundPattern): Background {
  if (color === 'white') return pattern;
  return (pattern === 'plain' ? `chalk_${color}` : `chalk_${color}_${pattern}`) as Background;
}

/** Chalk pages draw inks in their chalk colours. */
export function isChalk(b: Background): boolean {
  return backgroundColor(b) !== 'white';
}
