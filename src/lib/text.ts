// Cutting user-visible text without breaking what the reader sees.

import { graphemes } from '@moravine/classroom-kit/logic/clip-text';

// Whole characters as the reader sees them: a Vietnamese letter typed with
// combining marks or an emoji stays one piece.
const characters = graphemes;

const utf8 = new TextEncoder();

export function utf8Length(text: string): number {
  return utf8.encode(text).length;
}

export interface CutBudget {
  /** Most the pieces kept may cost together. */
  max: number;
  cost(piece: string): number;
}

/**
 * The longest start of `text` made of whole characters, with at most `maxCodePoints`
 * code points and, given a budget, at most `budget.max` in cost.
 */
export function cutText(text: string, maxCodePoints: number, budget?: CutBudget): string {
  if (!budget && text.length <= maxCodePoints) return text;
  let out = '';
  let points = 0;
  let spent = 0;
  for (const piece of characters(text)) {
    points += Array.from(piece).length;
    if (points > maxCodePoints) break;
    if (budget) {
      spent += budget.cost(piece);
      if (spent > budget.max) break;
    }
    out += piece;
  }
  return out;
}
