// The ink button's accessible name and the names of inks and sizes.

import { TEXT_SIZES, type SizeName } from '../model/vocab';
import type { Translate } from '../screens/texts';

const cap = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/** An ink's name; black on a chalkboard is chalk white. */
export function inkName(t: Translate, ink: string, chalk = false): string {
  if (ink === 'black' && chalk) return t('inkChalk');
  return t(`ink${cap(ink)}`);
}

export function sizeName(t: Translate, size: SizeName): string {
  return t(`size${cap(size)}`);
}

/** The name of the nearest of the five text sizes. */
export function textSizeName(t: Translate, px: number): string {
  let best: number = TEXT_SIZES[0];
  for (const s of TEXT_SIZES) if (Math.abs(s - px) < Math.abs(best - px)) best = s;
  return t(`textSize${best}`);
}

export interface InkShown {
  ink: string;
  size: SizeName;
  fontSize: number;
  bold: boolean;
  italic: boolean;
  chalk: boolean;
  /** The toolbar styles text. */
  text: boolean;
}

/** "Màu và nét: Đỏ · Nét vừa" or "Màu và chữ: Đỏ · Chữ lớn · Đậm · Nghiêng". */
export function inkButtonName(t: Translate, s: InkShown): string {
  const ink = inkName(t, s.ink, s.chalk);
  if (!s.text) return `${t('inkStroke')}: ${ink} · ${sizeName(t, s.size)}`;
  const parts = [ink, textSizeName(t, s.fontSize)];
  if (s.bold) parts.push(t('bold'));
  if (s.italic) parts.push(t('italic'));
  return `${t('inkText')}: ${parts.join(' · ')}`;
}

/** The "A" of the ink button in text mode: 13 px at size 22 up to 24 px at 72. */
export function textGlyphPx(size: number): number {
  const c = Math.min(72, Math.max(22, size));
  return 13 + (11 * (c - 22)) / 50;
}
