// Which tabs the box shows and what goes in them.

import type { PackItem } from '../packs';
import type { MathUiLevel } from './constants';

export type Tab = 'num' | 'abc' | 'common' | 'greek' | 'gallery' | 'recent';

export function tabsFor(band: MathUiLevel, sheet: boolean, greek: boolean): Tab[] {
  const pads: Tab[] = sheet ? (band === 'G1_2' ? ['num'] : ['num', 'abc']) : [];
  if (band === 'G6_12') return [...pads, 'common', ...(greek ? (['greek'] as Tab[]) : []), 'gallery', 'recent'];
  return [...pads, 'common', 'recent'];
}

export const isTemplate = (item: PackItem): boolean => item.action === 'column' || item.latex.includes('=') || item.latex.includes('\\begin{');

export interface PackData {
  greek: PackItem[];
  common: PackItem[];
  gallery: PackItem[];
  all: PackItem[];
}

export interface PackSource {
  groups: readonly { id: string; items: readonly PackItem[] }[];
  frequent: readonly PackItem[];
  structure: readonly PackItem[];
}

/** The tab contents from the packs of the formula's grade and subject. */
export function packData(src: PackSource, band: MathUiLevel): PackData {
  const greek = src.groups.filter((g) => g.id === 'greek').flatMap((g) => g.items);
  const greekIds = new Set(greek.map((i) => i.id));
  const all = src.groups.flatMap((g) => g.items);
  const seen = new Set<string>();
  const common: PackItem[] = [];
  const gallery: PackItem[] = [];
  const walk = [...src.frequent, ...src.structure, ...all.filter((i) => !isTemplate(i)), ...all.filter(isTemplate)];
  for (const item of walk) {
    if (greekIds.has(item.id) || seen.has(item.id)) continue;
    seen.add(item.id);
    (band === 'G6_12' && isTemplate(item) ? gallery : common).push(item);
  }
  return { greek, common, gallery, all };
}

/** The remembered ids as items, unknown ids dropped. */
export const recentItems = (ids: readonly string[], all: readonly PackItem[]): PackItem[] =>
  ids.flatMap((id) => all.find((i) => i.id === id) ?? []);

export const recentKey = (grade: number, family: string): string => `moravine.mathRecent.${grade}.${family}`;

export function readRecent(storage: Pick<Storage, 'getItem'> | null, grade: number, family: string): string[] {
  try {
    const v = JSON.parse(storage?.getItem(recentKey(grade, family)) ?? '[]');
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string').slice(0, 6) : [];
  } catch {
    return [];
  }
}

export function rememberRecent(storage: Pick<Storage, 'getItem' | 'setItem'> | null, grade: number, family: string, id: string): string[] {
  const next = [id, ...readRecent(storage, grade, family).filter((x) => x !== id)].slice(0, 6);
  try {
    storage?.setItem(recentKey(grade, family), JSON.stringify(next));
  } catch {
    // A full or blocked storage only loses the list.
  }
  return next;
}

export const tableOf = (item: PackItem): 'bbt' | 'bxd' | null =>
  item.id === 'variation_table' ? 'bbt' : item.id === 'sign_table' ? 'bxd' : null;
