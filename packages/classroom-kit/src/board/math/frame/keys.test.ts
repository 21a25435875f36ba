import { describe, expect, it } from 'vitest';
import type { MathLayout } from '../layout-record';
import { charOfCode, mathKeyAct, rootEdge, type KeyLike } from './keys';

const ev = (key: string, o: Partial<KeyLike> = {}): KeyLike => ({ key, code: '', shiftKey: false, ctrlKey: false, metaKey: false, altKey: false, ...o });

describe('charOfCode', () => {
  it.each([
    ['KeyA', false, 'a'],
    ['KeyZ', true, 'Z'],
    ['Digit0', false, '0'],
    ['Digit0', true, ')'],
    ['Digit1', true, '!'],
    ['Digit6', true, '^'],
    ['Digit9', true, '('],
    ['Numpad7', true, '7'],
    ['Minus', true, '_'],
    ['Equal', false, '='],
    ['Equal', true, '+'],
    ['Backslash', true, '|'],
    ['Quote', true, '"'],
    ['Comma', false, ','],
    ['Period', true, '>'],
    ['Slash', true, '?'],
    ['Backquote', true, '~'],
    ['Space', true, ' '],
    ['NumpadAdd', false, '+'],
    ['NumpadDivide', false, '/'],
    ['NumpadDecimal', false, '.'],
    ['ShiftLeft', false, null],
    ['F5', false, null],
    ['NumpadEnter', false, null],
  ])('%s (shift %s) → %s', (code, shift, want) => expect(charOfCode(code, shift)).toBe(want));
});

describe('mathKeyAct', () => {
  it.each<[string, KeyLike, unknown]>([
    ['Ctrl+Z undoes', ev('z', { ctrlKey: true }), { shell: 'undo' }],
    ['Ctrl+Shift+Z redoes', ev('Z', { ctrlKey: true, shiftKey: true }), { shell: 'redo' }],
    ['Cmd+Y redoes', ev('y', { metaKey: true }), { shell: 'redo' }],
    ['Ctrl+A selects all', ev('a', { ctrlKey: true }), { cmd: { cmd: 'selectAll' } }],
    ['Ctrl+C is left to the browser', ev('c', { ctrlKey: true }), null],
    ['Ctrl+Alt+Z is left alone', ev('z', { ctrlKey: true, altKey: true }), null],
    ['Alt+ArrowDown goes to the chips', ev('ArrowDown', { altKey: true }), { shell: 'chips' }],
    ['Alt+x is left alone', ev('x', { altKey: true }), null],
    ['an input method composing reads the physical key', ev('Process', { code: 'KeyA' }), { cmd: { cmd: 'key', text: 'a' } }],
    ['key code 229 reads the physical key with Shift', ev('ă', { code: 'Digit2', keyCode: 229, shiftKey: true }), { cmd: { cmd: 'key', text: '@' } }],
    ['composing a key without a character does nothing', ev('Unidentified', { code: 'ShiftLeft', isComposing: true }), null],
    ['Enter by name', ev('Enter'), { cmd: { cmd: 'key', text: 'Enter' } }],
    ['Shift+Enter', ev('Enter', { shiftKey: true }), { cmd: { cmd: 'key', text: 'Shift+Enter' } }],
    ['Shift+Tab', ev('Tab', { shiftKey: true }), { cmd: { cmd: 'key', text: 'Shift+Tab' } }],
    ['Shift+ArrowLeft', ev('ArrowLeft', { shiftKey: true }), { cmd: { cmd: 'key', text: 'Shift+ArrowLeft' } }],
    ['Shift+ArrowUp keeps its name', ev('ArrowUp', { shiftKey: true }), { cmd: { cmd: 'key', text: 'ArrowUp' } }],
    ['Shift+Backspace keeps its name', ev('Backspace', { shiftKey: true }), { cmd: { cmd: 'key', text: 'Backspace' } }],
    ['a printable character as itself', ev('ư'), { cmd: { cmd: 'key', text: 'ư' } }],
    ['a dead key sends its physical key', ev('Dead', { code: 'Quote' }), { cmd: { cmd: 'key', text: "'" } }],
    ['other named keys do nothing', ev('PageDown'), null],
    ['a lone Shift does nothing', ev('Shift', { shiftKey: true }), null],
  ])('%s', (_, e, want) => expect(mathKeyAct(e)).toEqual(want));
});

const stops = (paths: number[][]): MathLayout['stops'] => paths.map((path, i) => ({ path, x: i, top: 0, bottom: 0 }));
const layout = { stops: stops([[0], [0, 0, 0], [0, 0, 1], [1], [2]]) } as MathLayout;

describe('rootEdge', () => {
  it.each([
    ['caret at the first stop', { cursor: [0] }, { start: true, end: false }],
    ['caret at the last stop', { cursor: [2] }, { start: false, end: true }],
    ['caret in the middle', { cursor: [1] }, { start: false, end: false }],
    ['caret deeper down', { cursor: [0, 0, 1] }, { start: false, end: false }],
    ['a selection', { cursor: [2], selection: { path: [], a: 0, b: 2 } }, { start: false, end: false }],
    ['pending keys', { cursor: [2], pending: '\\al' }, { start: false, end: false }],
    ['a blank formula', { cursor: [0], latex: '' }, { start: true, end: true }],
  ])('%s', (_, o, want) => expect(rootEdge({ latex: 'x^2+1', selection: null, pending: '', layout, ...o } as Parameters<typeof rootEdge>[0])).toEqual(want));
});
