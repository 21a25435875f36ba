// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { attachClipboard, attachDrop, clipAction, dropAccepts, KEY_SINK_ATTR, type ClipboardPort, type ClipEventFacts } from './clipboard';

const base: ClipEventFacts = { kind: 'paste', handled: false, fromField: false, frameGone: false, canWrite: true, hasSelection: false, images: 0, text: '', marker: null };

describe('clipAction', () => {
  it.each<[string, Partial<ClipEventFacts>, ReturnType<typeof clipAction>]>([
    ['copy with a selection', { kind: 'copy', hasSelection: true }, { do: 'copy' }],
    ['cut with a selection', { kind: 'cut', hasSelection: true }, { do: 'cut' }],
    ['copy without a selection', { kind: 'copy' }, { do: 'none' }],
    ['paste of two images', { images: 2, text: 'x' }, { do: 'images', count: 2 }],
    ['paste of the internal clip marker', { text: 'moravine-clip:7', marker: 'moravine-clip:7' }, { do: 'clip' }],
    ['paste of a stale marker is text', { text: 'moravine-clip:6', marker: 'moravine-clip:7' }, { do: 'text' }],
    ['paste of plain text', { text: 'Bài 3' }, { do: 'text' }],
    ['paste of blanks', { text: '  \n ' }, { do: 'none' }],
    ['already handled', { handled: true, text: 'x' }, { do: 'none' }],
    ['typing in a text box', { fromField: true, text: 'x' }, { do: 'none' }],
    ['frame hidden or detached', { frameGone: true, text: 'x' }, { do: 'none' }],
    ['may not write', { canWrite: false, kind: 'copy', hasSelection: true }, { do: 'none' }],
  ])('%s', (_, facts, want) => {
    expect(clipAction({ ...base, ...facts })).toEqual(want);
  });

  it.each<[boolean, boolean, boolean]>([
    [true, true, true],
    [true, false, false],
    [false, true, false],
  ])('a drag (may write %s, files %s) takes the drop: %s', (canWrite, hasFiles, want) => {
    expect(dropAccepts({ canWrite, hasFiles })).toBe(want);
  });
});

function fakePort(over: Partial<ClipboardPort> = {}) {
  const calls: unknown[][] = [];
  const port: ClipboardPort = {
    getState: () => ({ canWrite: true, selection: ['o1'] }),
    copySelection: () => (calls.push(['copy']), 'moravine-clip:1'),
    cutSelection: () => (calls.push(['cut']), 'moravine-clip:2'),
    clipMarker: () => 'moravine-clip:1',
    pasteClip: () => void calls.push(['pasteClip']),
    pasteText: (text, html) => void calls.push(['pasteText', text, html]),
    insertImage: (file, at) => void calls.push(['insertImage', (file as File).name, at]),
    viewCenter: () => ({ x: 800, y: 450 }),
    ...over,
  };
  return { port, calls };
}

function clipEvent(kind: string, data: Record<string, string> = {}, files: File[] = []) {
  const e = new Event(kind, { bubbles: true, cancelable: true }) as ClipboardEvent;
  const store = { ...data };
  Object.defineProperty(e, 'clipboardData', { value: { getData: (t: string) => store[t] ?? '', setData: (t: string, v: string) => void (store[t] = v), files } });
  return { e, store };
}

function mount() {
  document.body.innerHTML = '<div class="board" id="f"></div><textarea id="ta"></textarea><div id="keys"><span id="sink"></span></div>';
  document.getElementById('keys')!.setAttribute(KEY_SINK_ATTR, '');
  return document.getElementById('f')!;
}

afterEach(() => {
  document.body.innerHTML = '';
});

// jsdom lays nothing out: the frame counts as shown when it has a box.
const shown = (el: HTMLElement) => vi.spyOn(el, 'getClientRects').mockReturnValue({ length: 1 } as DOMRectList);

describe('attachClipboard', () => {
  it('copies the selection as its marker and prevents the default', () => {
    const frame = mount();
    shown(frame);
    const { port, calls } = fakePort();
    const off = attachClipboard(document, frame, port);
    const { e, store } = clipEvent('copy');
    frame.dispatchEvent(e);
    expect(calls).toEqual([['copy']]);
    expect(store['text/plain']).toBe('moravine-clip:1');
    expect(e.defaultPrevented).toBe(true);
    off();
  });

  it('pastes images from the view centre, the later ones 24 units on', () => {
    const frame = mount();
    shown(frame);
    const { port, calls } = fakePort();
    attachClipboard(document, frame, port);
    const files = ['a.png', 'b.png', 'c.txt', 'd.jpg'].map((n) => new File(['x'], n, { type: n.endsWith('txt') ? 'text/plain' : 'image/png' }));
    frame.dispatchEvent(clipEvent('paste', {}, files).e);
    expect(calls).toEqual([
      ['insertImage', 'a.png', undefined],
      ['insertImage', 'b.png', { x: 824, y: 474 }],
      ['insertImage', 'd.jpg', { x: 848, y: 498 }],
    ]);
  });

  it('pastes the internal clip, else text with its HTML flavour', () => {
    const frame = mount();
    shown(frame);
    const { port, calls } = fakePort();
    attachClipboard(document, frame, port);
    frame.dispatchEvent(clipEvent('paste', { 'text/plain': 'moravine-clip:1' }).e);
    frame.dispatchEvent(clipEvent('paste', { 'text/plain': 'Bài 3', 'text/html': '<b>Bài 3</b>' }).e);
    expect(calls).toEqual([['pasteClip'], ['pasteText', 'Bài 3', '<b>Bài 3</b>']]);
  });

  it('leaves text fields, the formula key sink and a hidden frame alone', () => {
    const frame = mount();
    const { port, calls } = fakePort();
    attachClipboard(document, frame, port);
    const seen = shown(frame);
    for (const id of ['ta', 'sink']) {
      const { e } = clipEvent('paste', { 'text/plain': 'typed' });
      document.getElementById(id)!.dispatchEvent(e);
      expect(e.defaultPrevented).toBe(false);
    }
    seen.mockReturnValue({ length: 0 } as DOMRectList);
    frame.dispatchEvent(clipEvent('paste', { 'text/plain': 'x' }).e);
    expect(calls).toEqual([]);
  });

  it('stops listening when detached', () => {
    const frame = mount();
    shown(frame);
    const { port, calls } = fakePort();
    attachClipboard(document, frame, port)();
    frame.dispatchEvent(clipEvent('copy').e);
    expect(calls).toEqual([]);
  });
});

describe('attachDrop', () => {
  function dragEvent(kind: string, files: File[], x = 10, y = 20) {
    const e = new Event(kind, { bubbles: true, cancelable: true }) as DragEvent;
    Object.defineProperty(e, 'dataTransfer', { value: { types: files.length ? ['Files'] : ['text/plain'], files, dropEffect: 'none' } });
    Object.defineProperty(e, 'clientX', { value: x });
    Object.defineProperty(e, 'clientY', { value: y });
    return e;
  }

  it('shows the copy effect and inserts each file at the drop point, 24 units apart', () => {
    const frame = mount();
    const { port, calls } = fakePort();
    attachDrop(frame, port, (x, y) => ({ x: x * 2, y: y * 2 }));
    const files = [new File(['x'], 'a.png', { type: 'image/png' }), new File(['x'], 'b.png', { type: 'image/png' })];
    const over = dragEvent('dragover', files);
    frame.dispatchEvent(over);
    expect(over.defaultPrevented).toBe(true);
    expect(over.dataTransfer!.dropEffect).toBe('copy');
    frame.dispatchEvent(dragEvent('drop', files, 100, 50));
    expect(calls).toEqual([
      ['insertImage', 'a.png', { x: 200, y: 100 }],
      ['insertImage', 'b.png', { x: 224, y: 124 }],
    ]);
  });

  it('takes nothing while the student may not write, nor a drag without files', () => {
    const frame = mount();
    const { port, calls } = fakePort({ getState: () => ({ canWrite: false, selection: [] }) });
    attachDrop(frame, port, (x, y) => ({ x, y }));
    const over = dragEvent('dragover', [new File(['x'], 'a.png', { type: 'image/png' })]);
    frame.dispatchEvent(over);
    expect(over.defaultPrevented).toBe(false);
    frame.dispatchEvent(dragEvent('drop', [new File(['x'], 'a.png', { type: 'image/png' })]));
    expect(calls).toEqual([]);
    const w = fakePort();
    attachDrop(frame, w.port, (x, y) => ({ x, y }));
    const text = dragEvent('dragover', []);
    frame.dispatchEvent(text);
    expect(text.defaultPrevented).toBe(false);
  });
});
