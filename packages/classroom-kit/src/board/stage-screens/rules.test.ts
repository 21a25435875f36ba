// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { carrySteps, type InkSource } from './carry-ink';
import { FlipKeys, type FlipEvent } from './flip-keys';

const ink = (o: Partial<InkSource> = {}): InkSource => ({
  tool: 'pen',
  shape: 'rect',
  sides: 5,
  color: 'red',
  hlColor: 'yellow',
  size: 'm',
  fontSize: 24,
  picked: { color: false, size: false, hlColor: false },
  ...o,
});

describe('ink carried to the board that becomes visible', () => {
  it.each<[string, Partial<InkSource>, Partial<InkSource>, ReturnType<typeof carrySteps>]>([
    ['nothing picked: the tab keeps its own defaults', { color: 'blue' }, { color: 'red' }, []],
    ['a picked blue is carried', { color: 'blue', picked: { color: true, size: false, hlColor: false } }, { color: 'red' }, [{ call: 'setColor', value: 'blue' }]],
    ['a picked size', { size: 'l', picked: { color: false, size: true, hlColor: false } }, {}, [{ call: 'setSize', value: 'l' }]],
    ['a highlighter colour only while using the highlighter', { tool: 'highlight', hlColor: 'green', picked: { color: false, size: false, hlColor: true } }, {}, [{ call: 'setHighlightColor', value: 'green' }, { call: 'setTool', value: 'highlight' }]],
    ['a highlighter colour picked but the pen in hand', { hlColor: 'green', picked: { color: false, size: false, hlColor: true } }, {}, []],
    ['the font size', { fontSize: 32 }, {}, [{ call: 'setFontSize', value: 32 }]],
    ['a regular polygon takes its sides', { tool: 'shape', shape: 'regular_polygon', sides: 7 }, { tool: 'shape', shape: 'regular_polygon' }, [{ call: 'setSides', value: 7 }]],
    ['another shape', { tool: 'shape', shape: 'star' }, { tool: 'pen' }, [{ call: 'setShape', value: 'star' }]],
    ['another tool', { tool: 'eraser' }, {}, [{ call: 'setTool', value: 'eraser' }]],
    ['the same everything', {}, {}, []],
  ])('%s', (_, a, b, want) => {
    const { picked: _p, ...rest } = ink(b);
    expect(carrySteps(ink(a), rest)).toEqual(want);
  });
});

describe('the flip keys', () => {
  const down = (key: string, o: Record<string, unknown> = {}): FlipEvent => ({ type: 'down', e: { key, ...o } });
  const up = (key: string, o: Record<string, unknown> = {}): FlipEvent => ({ type: 'up', e: { key, ...o } });
  it.each<[string, FlipEvent[], number[]]>([
    ['a short Space press flips forward on release', [down(' '), up(' ')], [0, 1]],
    ['Space held while dragging does not flip', [down(' '), down(' ', { repeat: true }), { type: 'pointerdown' }, up(' ')], [0, 0, 0, 0]],
    ['losing the window focus disarms Space', [down(' '), { type: 'blur' }, up(' ')], [0, 0, 0]],
    ['a repeat alone does not arm', [down(' ', { repeat: true }), up(' ')], [0, 0]],
    ['arrows flip at once', [down('ArrowRight'), down('ArrowLeft'), down('PageDown')], [1, -1, 1]],
    ['with a modifier nothing flips', [down('ArrowRight', { ctrlKey: true }), down('ArrowLeft', { altKey: true }), down('ArrowLeft', { metaKey: true })], [0, 0, 0]],
    ['a handled key', [down('ArrowRight', { defaultPrevented: true })], [0]],
    ['other keys', [down('a')], [0]],
  ])('%s', (_, events, want) => {
    const k = new FlipKeys();
    expect(events.map((e) => k.feed(e).step)).toEqual(want);
  });

  it.each([
    ['typed into the chat', '<div class="chat"><textarea></textarea></div>', 'textarea'],
    ['in a text field', '<input type="text">', 'input'],
    ['inside a dialog', '<div role="dialog"><button>x</button></div>', 'button'],
    ['inside a menu', '<div role="menu"><button>x</button></div>', 'button'],
    ['inside a tab list', '<div role="tablist"><button role="tab">x</button></div>', 'button'],
  ])('arrow keys %s do not flip', (_, html, sel) => {
    document.body.innerHTML = html;
    const target = document.querySelector(sel);
    expect(new FlipKeys().feed(down('ArrowRight', { target })).step).toBe(0);
  });
});
