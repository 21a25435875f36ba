import { describe, expect, it } from 'vitest';
import type { CalcState } from '../math/edit-record';
import { inBoxMode } from './math-box-mode';

const live = { lost: false, direct: false };
const plain = { calc: null };
const calc = { calc: {} as CalcState };

describe('the formula box mode', () => {
  it.each([
    { name: 'a live formula', edit: live, output: plain, inline: false, box: true },
    { name: 'nothing open', edit: null, output: null, inline: false, box: false },
    { name: 'no output yet', edit: live, output: null, inline: false, box: false },
    { name: 'a session that died', edit: { ...live, lost: true }, output: plain, inline: false, box: false },
    { name: 'column arithmetic or a table', edit: live, output: calc, inline: false, box: false },
    { name: 'edited directly on the board', edit: { ...live, direct: true }, output: plain, inline: false, box: false },
    { name: 'edited directly inside text', edit: { ...live, direct: true }, output: plain, inline: true, box: true },
  ])('$name: box $box', ({ edit, output, inline, box }) => {
    expect(inBoxMode(edit, output, inline)).toBe(box);
  });
});
