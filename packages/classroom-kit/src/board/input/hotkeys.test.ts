import { describe, expect, it } from 'vitest';
import type { InputEngine, InputState } from './engine-port';
import { fakeEngine, OPEN_MATH, type Call } from './fakes';
import { boardHotkey, type HotkeyOptions } from './hotkeys';
import { isMathInsertKey, mathInsertLabelFor, type KeyLike } from './math-key';

const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15';

const codeOf = (key: string): string =>
  key === '=' ? 'Equal' : key === ' ' ? 'Space' : /^[a-z]$/i.test(key) ? `Key${key.toUpperCase()}` : key;

/** "Ctrl+Shift+Z", "Alt+=", "ArrowLeft", "Shift+L": the modifiers, then the key. */
function key(combo: string, target: unknown = { tagName: 'DIV' }): KeyLike {
  const parts = combo.split('+');
  const k = combo.endsWith('++') ? '+' : parts.pop()!;
  const has = (m: string) => parts.includes(m);
  return { key: k, code: codeOf(k), ctrlKey: has('Ctrl'), metaKey: has('Cmd'), altKey: has('Alt'), shiftKey: has('Shift'), target };
}

interface Case {
  combo: string;
  state?: Partial<InputState>;
  zoom?: number;
  options?: HotkeyOptions;
  ua?: string;
  /** true / false, and the engine calls expected (other than state reads). */
  done: boolean;
  calls?: Call[];
}

const CASES: [string, Case][] = [
  ['Alt+= inserts a formula on Linux', { combo: 'Alt+=', done: true, calls: [['insertMathHere']] }],
  ['Alt+= on a read-only board is nothing', { combo: 'Alt+=', state: { canWrite: false }, done: false }],
  ['Ctrl+= on Linux zooms in', { combo: 'Ctrl+=', done: true, calls: [['zoomStep', 1]] }],
  ['Ctrl+= on a Mac inserts a formula', { combo: 'Ctrl+=', ua: MAC, done: true, calls: [['insertMathHere']] }],
  ['Cmd+= on a Mac zooms in', { combo: 'Cmd+=', ua: MAC, done: true, calls: [['zoomStep', 1]] }],
  ['Ctrl+- zooms out', { combo: 'Ctrl+-', done: true, calls: [['zoomStep', -1]] }],
  ['Ctrl+0 fits the page', { combo: 'Ctrl+0', done: true, calls: [['zoomFit']] }],
  ['Ctrl+Z undoes', { combo: 'Ctrl+z', done: true, calls: [['undoOnce']] }],
  ['Ctrl+Shift+Z redoes', { combo: 'Ctrl+Shift+Z', done: true, calls: [['redoOnce']] }],
  ['Ctrl+Z while the student may not write is not consumed', { combo: 'Ctrl+z', state: { canWrite: false }, done: false }],
  ['Ctrl+Y redoes', { combo: 'Ctrl+y', done: true, calls: [['redoOnce']] }],
  ['Cmd+Y is not redo', { combo: 'Cmd+y', done: false }],
  ['Ctrl+A with the select tool selects all', { combo: 'Ctrl+a', state: { tool: 'select' }, done: true, calls: [['selectAll']] }],
  ['Ctrl+A by the board leader picks the select tool first', { combo: 'Ctrl+a', state: { leads: true }, done: true, calls: [['pickTool', 'select'], ['selectAll']] }],
  ['Ctrl+A with the pen on the class board is the page’s', { combo: 'Ctrl+a', done: false }],
  ['Ctrl+D duplicates the selection', { combo: 'Ctrl+d', state: { tool: 'select', selection: ['o'] }, done: true, calls: [['duplicateSelection']] }],
  ['Ctrl+D with nothing selected is nothing', { combo: 'Ctrl+d', state: { tool: 'select' }, done: false }],
  ['Ctrl+] brings to the front', { combo: 'Ctrl+]', state: { tool: 'select', selection: ['o'] }, done: true, calls: [['reorderSelection', 'front']] }],
  ['Ctrl+[ sends to the back', { combo: 'Ctrl+[', state: { tool: 'select', selection: ['o'] }, done: true, calls: [['reorderSelection', 'back']] }],
  ['Ctrl+Alt+D is nothing', { combo: 'Ctrl+Alt+d', state: { tool: 'select', selection: ['o'] }, done: false }],
  ['Alt+P is nothing', { combo: 'Alt+p', done: false }],
  ['Escape clears the selection', { combo: 'Escape', state: { selection: ['o'] }, done: true, calls: [['clearSelection']] }],
  ['Escape with nothing selected is nothing', { combo: 'Escape', done: false }],
  ['an arrow nudges the selection by 1', { combo: 'ArrowLeft', state: { selection: ['o'] }, done: true, calls: [['nudge', -1, 0]] }],
  ['Shift+arrow nudges by 10', { combo: 'Shift+ArrowDown', state: { selection: ['o'] }, done: true, calls: [['nudge', 0, 10]] }],
  ['an arrow with the hand while zoomed pans the other way', { combo: 'ArrowRight', state: { tool: 'hand' }, zoom: 2, done: true, calls: [['panBy', -0.04, 0]] }],
  ['Shift+arrow with the hand pans further', { combo: 'Shift+ArrowUp', state: { tool: 'hand' }, zoom: 2, done: true, calls: [['panBy', 0, 0.16]] }],
  ['the left arrow turns the page for the leader', { combo: 'ArrowLeft', state: { leads: true }, done: true, calls: [['goPrev']] }],
  ['the right arrow on a workspace', { combo: 'ArrowRight', state: { kind: 'workspace' }, done: true, calls: [['goNext']] }],
  ['the right arrow on a closed board, read-only', { combo: 'ArrowRight', state: { closed: true, canWrite: false }, done: true, calls: [['goNext']] }],
  ['the arrows on the class board do not turn its pages', { combo: 'ArrowRight', done: false }],
  ['the arrows where pages are off', { combo: 'ArrowRight', state: { leads: true }, options: { pages: false }, done: false }],
  ['Enter with one formula selected edits it', { combo: 'Enter', state: { selection: ['o'] }, done: true, calls: [['editSelectedMath']] }],
  ['Delete removes the selection', { combo: 'Delete', state: { selection: ['o'] }, done: true, calls: [['deleteSelected']] }],
  ['Backspace removes the selection', { combo: 'Backspace', state: { selection: ['o'] }, done: true, calls: [['deleteSelected']] }],
  ['Delete on a read-only board is nothing', { combo: 'Delete', state: { selection: ['o'], canWrite: false }, done: false }],
  ['Shift+L with the laser places a spotlight', { combo: 'Shift+L', state: { tool: 'laser' }, done: true, calls: [['spotlightHere']] }],
  ['Shift+L with the pen picks the laser', { combo: 'Shift+L', done: true, calls: [['pickTool', 'laser']] }],
  ['L where there is no laser is nothing', { combo: 'l', options: { laser: false }, done: false }],
  ['P picks the pen', { combo: 'p', state: { tool: 'select' }, done: true, calls: [['pickTool', 'pen']] }],
  ['E in capitals picks the eraser', { combo: 'E', done: true, calls: [['pickTool', 'eraser']] }],
  ['F picks the formula tool', { combo: 'f', done: true, calls: [['pickTool', 'math']] }],
  ['M at fit zoom does nothing', { combo: 'm', done: false }],
  ['M at 200 % takes the hand', { combo: 'm', zoom: 2, done: true, calls: [['pickTool', 'hand']] }],
  ['a tool key on a read-only board is nothing', { combo: 'p', state: { canWrite: false }, done: false }],
  ['a letter that is no tool is nothing', { combo: 'q', done: false }],
];

describe('boardHotkey', () => {
  it.each(CASES)('%s', (_, c) => {
    const fe = fakeEngine({ state: c.state, display: { x: 0, y: 0, zoom: c.zoom ?? 1 } });
    expect(boardHotkey(key(c.combo), fe.engine as InputEngine, c.options, c.ua ?? LINUX)).toBe(c.done);
    expect(fe.calls).toEqual(c.calls ?? []);
  });

  it.each([
    ['an input', { tagName: 'INPUT' }],
    ['a text area', { tagName: 'textarea' }],
    ['a select', { tagName: 'SELECT' }],
    ['a content-editable element', { tagName: 'DIV', isContentEditable: true }],
  ])('leaves keys typed into %s alone', (_, target) => {
    const fe = fakeEngine({ state: { selection: ['o'] } });
    for (const combo of ['Delete', 'p', 'Ctrl+z', 'Alt+=', 'Escape']) {
      expect(boardHotkey(key(combo, target), fe.engine as InputEngine, {}, LINUX)).toBe(false);
    }
    expect(fe.calls).toEqual([]);
  });

  it.each([
    ['a text box', { textEdit: 't1' }],
    ['a formula', { mathEdit: OPEN_MATH }],
  ])('leaves every key to %s being edited', (_, state) => {
    const fe = fakeEngine({ state: { ...state, selection: ['o'] } });
    for (const combo of ['Delete', 'p', 'Ctrl+z', 'Alt+=', 'Escape', 'Ctrl+=']) {
      expect(boardHotkey(key(combo), fe.engine as InputEngine, {}, LINUX)).toBe(false);
    }
    expect(fe.calls).toEqual([]);
  });

  it('leaves a key whose default was already prevented', () => {
    const fe = fakeEngine({ state: { selection: ['o'] } });
    expect(boardHotkey({ ...key('Delete'), defaultPrevented: true }, fe.engine as InputEngine, {}, LINUX)).toBe(false);
    expect(fe.calls).toEqual([]);
  });

  it('answers false for commands the engine does not have yet', () => {
    const fe = fakeEngine({ state: { selection: ['o'] } });
    const inkOnly = { ...fe.engine } as Partial<typeof fe.engine>;
    delete inkOnly.zoomStep;
    delete inkOnly.deleteSelected;
    delete inkOnly.undoOnce;
    for (const combo of ['Ctrl+=', 'Delete', 'Ctrl+z']) expect(boardHotkey(key(combo), inkOnly as InputEngine, {}, LINUX)).toBe(false);
  });

  it('an arrow the engine does not nudge goes on to the page rule', () => {
    const fe = fakeEngine({ state: { selection: ['o'], leads: true } });
    fe.engine.nudge = () => false;
    expect(boardHotkey(key('ArrowRight'), fe.engine as InputEngine, {}, LINUX)).toBe(true);
    expect(fe.names()).toEqual(['goNext']);
  });
});

describe('isMathInsertKey and its label', () => {
  it.each([
    ['Alt+=', LINUX, true],
    ['Alt+=', MAC, true],
    ['Ctrl+=', LINUX, false],
    ['Ctrl+=', MAC, true],
    ['Ctrl+Shift+=', MAC, false],
    ['Ctrl+Alt+=', MAC, false],
    ['Cmd+=', MAC, false],
    ['Alt+Cmd+=', MAC, false],
    ['=', LINUX, false],
    ['Alt+-', LINUX, false],
  ])('%s on %s: %s', (combo, ua, yes) => {
    expect(isMathInsertKey(key(combo), ua)).toBe(yes);
  });

  it('knows = by its code on layouts where the key is another character', () => {
    expect(isMathInsertKey({ ...key('Alt+='), key: '≠' }, LINUX)).toBe(true);
    expect(isMathInsertKey({ ...key('Alt+='), code: 'Digit0' }, LINUX)).toBe(true);
  });

  it('names the key for tooltips', () => {
    expect(mathInsertLabelFor(MAC)).toBe('⌃=');
    expect(mathInsertLabelFor(LINUX)).toBe('Alt+=');
    expect(mathInsertLabelFor('Mozilla/5.0 (Windows NT 10.0; Win64; x64)')).toBe('Alt+=');
  });
});
