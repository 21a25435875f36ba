import { create, fromBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { ClearScope, ObjectPropsSchema, ObjectType, OpSchema, PageBackground, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { applyToPage, newPage, type BObject, type BProps, type PageState } from '../model';

const M = 1_000_000;
const ID_XF = { a: M, b: 0, c: 0, d: M, e: 0, f: 0, rotation: 0, scale: M };

const obj = (id: string, props: Partial<BProps> = {}, type = ObjectType.STROKE): BObject => ({
  id,
  type,
  groupId: '',
  zKey: `k${id}`,
  props: { points: [1, 2], ...props },
});

function pageOf(...objects: BObject[]): PageState {
  const p = newPage(10);
  for (const o of objects) p.objects.set(o.id, o);
  return p;
}

const opOf = (kind: MessageInitShape<typeof OpSchema>['kind']): Op => create(OpSchema, { pageId: 'p', kind });

describe('seq', () => {
  // Field 40: a kind this client does not know.
  const unknown = fromBinary(OpSchema, Uint8Array.from([0xc2, 0x02, 0x00]));
  it.each<[string, Op, number | undefined, number]>([
    ['an unknown kind with seq 57', unknown, 57, 57],
    ['a kind that does not touch the page', opOf({ case: 'setCurrentPage', value: { pageId: 'q' } }), 57, 57],
    ['an older seq', opOf({ case: 'delete', value: { id: 'x' } }), 5, 10],
    ['an own op before sending', opOf({ case: 'delete', value: { id: 'a' } }), undefined, 10],
  ])('%s', (_name, op, seq, want) => {
    const p = pageOf(obj('a'));
    applyToPage(p, op, 'u', seq);
    expect(p.seq).toBe(want);
  });

  it('leaves the objects alone for an unknown kind', () => {
    const p = pageOf(obj('a'), obj('b'));
    expect(applyToPage(p, unknown, 'u', 57)).toEqual({ kind: 'none' });
    expect([...p.objects.keys()]).toEqual(['a', 'b']);
  });
});

describe('objects', () => {
  it('adds an object, converted', () => {
    const p = pageOf();
    const change = applyToPage(
      p,
      opOf({ case: 'addObject', value: { object: { id: 'n', type: ObjectType.LINE, zKey: 'z', props: { points: [10, 20, 5, -5] } } } }),
      'u',
    );
    expect(change).toEqual({ kind: 'add', id: 'n' });
    expect(p.objects.get('n')).toEqual({ id: 'n', type: ObjectType.LINE, groupId: '', zKey: 'z', props: { points: [1, 2, 1.5, 1.5] } });
  });

  it('replaces an object with the same id', () => {
    const p = pageOf(obj('a', { color: 'red' }));
    applyToPage(p, opOf({ case: 'addObject', value: { object: { id: 'a', type: ObjectType.STROKE, props: { color: 'blue' } } } }), 'u');
    expect(p.objects.get('a')?.props).toEqual({ points: [], color: 'blue' });
  });

  it.each<[string, Op]>([
    ['AddObject without an object', opOf({ case: 'addObject', value: {} })],
    ['SetProps of a missing object', opOf({ case: 'setProps', value: { id: 'x', props: {} } })],
    ['SetProps without props', opOf({ case: 'setProps', value: { id: 'a' } })],
    ['Delete of a missing object', opOf({ case: 'delete', value: { id: 'x' } })],
    ['Reorder of a missing object', opOf({ case: 'reorder', value: { id: 'x', zKey: 'q' } })],
  ])('%s changes nothing', (_name, op) => {
    const p = pageOf(obj('a'));
    const before = structuredClone(p);
    expect(applyToPage(p, op, 'u', 11)).toEqual({ kind: 'none' });
    expect({ ...p, seq: 10 }).toEqual(before);
  });

  it('deletes an object and its text lock', () => {
    const p = pageOf(obj('a'), obj('b'));
    p.locks.set('a', 't');
    p.lockAt.set('a', 1);
    expect(applyToPage(p, opOf({ case: 'delete', value: { id: 'a' } }), 'u')).toEqual({ kind: 'delete', id: 'a' });
    expect([...p.objects.keys()]).toEqual(['b']);
    expect(p.locks.size + p.lockAt.size).toBe(0);
  });

  it('reorders', () => {
    const p = pageOf(obj('a'));
    expect(applyToPage(p, opOf({ case: 'reorder', value: { id: 'a', zKey: '0001' } }), 'u')).toEqual({ kind: 'reorder', id: 'a' });
    expect(p.objects.get('a')?.zKey).toBe('0001');
  });
});

describe('SetProps', () => {
  const runs = [
    { text: 'a', color: 'red', fontSize: 30, bold: true, italic: false },
    { text: 'b', color: 'blue', fontSize: 30, bold: false, italic: false },
  ];
  const text = (props: Partial<BProps>) => obj('t', { text: 'ab', ...props }, ObjectType.TEXT);
  const set = (props: MessageInitShape<typeof ObjectPropsSchema>) => opOf({ case: 'setProps', value: { id: 't', props } });

  it.each<[string, BObject, MessageInitShape<typeof ObjectPropsSchema>, BProps]>([
    ['replaces, no field-by-field merge', obj('t', { color: 'red', size: 4 }), { color: 'blue' }, { points: [], color: 'blue' }],
    ['a non-text object loses bold when the op omits it', obj('t', { bold: true }, ObjectType.RECT), { color: 'red' }, { points: [], color: 'red' }],
    ['bold text stays bold when the op omits bold', text({ bold: true }), { text: 'ab' }, { points: [], text: 'ab', bold: true }],
    ['bold false makes it plain', text({ bold: true }), { text: 'ab', bold: false }, { points: [], text: 'ab' }],
    ['italic stays when omitted', text({ italic: true }), { text: 'ab' }, { points: [], text: 'ab', italic: true }],
    ['runs stay when omitted and the text is unchanged', text({ runs }), { text: 'ab' }, { points: [], text: 'ab', runs }],
    ['runs go when omitted and the text changed', text({ runs }), { text: 'abc' }, { points: [], text: 'abc' }],
    ['runs with no items make it single-style', text({ runs }), { text: 'ab', runs: {} }, { points: [], text: 'ab' }],
  ])('%s', (_name, o, props, want) => {
    const p = pageOf(o);
    expect(applyToPage(p, set(props), 'u')).toEqual({ kind: 'props', id: 't' });
    expect(p.objects.get('t')?.props).toEqual(want);
    expect(p.objects.get('t')?.type).toBe(o.type);
  });

  it('removes the text lock', () => {
    const p = pageOf(text({}));
    p.locks.set('t', 'x');
    p.lockAt.set('t', 5);
    applyToPage(p, set({ text: 'c' }), 'u');
    expect(p.locks.has('t') || p.lockAt.has('t')).toBe(false);
  });
});

describe('ClearPage', () => {
  const five = () => {
    const p = pageOf(obj('t1'), obj('t2'), obj('s1'), obj('s2'), obj('s3'));
    p.locks.set('s1', 'x');
    p.lockAt.set('s1', 1);
    p.locks.set('t1', 'x');
    return p;
  };
  it.each([ClearScope.ALL, ClearScope.UNSPECIFIED])('scope %i empties the page', (scope) => {
    const p = five();
    const change = applyToPage(p, opOf({ case: 'clearPage', value: { pageId: 'p', scope } }), 'u');
    expect(change).toMatchObject({ kind: 'clear', ids: ['t1', 't2', 's1', 's2', 's3'], partial: false });
    expect(change.kind === 'clear' && change.removed.map((o) => o.id)).toEqual(['t1', 't2', 's1', 's2', 's3']);
    expect(p.objects.size + p.locks.size + p.lockAt.size).toBe(0);
  });

  it.each([
    // The receiver never works out the scope itself: only the server's list counts.
    ['STUDENTS', ClearScope.STUDENTS],
    ['AUTHORS', ClearScope.AUTHORS],
    ['a scope of a newer server', 9 as ClearScope],
  ])('scope %s removes exactly the listed objects', (_name, scope) => {
    const p = five();
    const change = applyToPage(
      p,
      opOf({ case: 'clearPage', value: { pageId: 'p', scope, authors: ['t1'], objectIds: ['s1', 'gone', 's3'] } }),
      'u',
    );
    expect(change).toMatchObject({ kind: 'clear', ids: ['s1', 's3'], partial: true });
    expect([...p.objects.keys()]).toEqual(['t1', 't2', 's2']);
    expect([...p.locks.keys()]).toEqual(['t1']);
    expect(p.lockAt.size).toBe(0);
  });
});

describe('page-level kinds', () => {
  it('restore reports the clear to undo', () => {
    expect(applyToPage(pageOf(), opOf({ case: 'restore', value: { clearSeq: 42n } }), 'u')).toEqual({ kind: 'restore', clearSeq: 42 });
  });

  it.each([
    [PageBackground.CHALK_GREEN_GRID, 'chalk_green_grid'],
    [PageBackground.UNSPECIFIED, 'plain'],
    [99 as PageBackground, 'plain'],
  ])('background %i → %s', (bg, want) => {
    const p = pageOf();
    expect(applyToPage(p, opOf({ case: 'setPageBackground', value: { background: bg } }), 'u')).toEqual({ kind: 'background' });
    expect(p.background).toBe(want);
  });

  it.each<[string, { x?: number; y?: number; zoom?: number } | undefined, PageState['view']]>([
    ['a view is committed', { x: -5, y: 10, zoom: 2000 }, { x: -5, y: 10, zoom: 2000 }],
    ['zoom 0 removes it', { x: 1, y: 1, zoom: 0 }, undefined],
    ['no view removes it', undefined, undefined],
  ])('%s', (_name, view, want) => {
    const p = pageOf();
    p.view = { x: 0, y: 0, zoom: 1000 };
    expect(applyToPage(p, opOf({ case: 'setView', value: { view, sentMs: 1n } }), 'u')).toEqual({ kind: 'view' });
    expect(p.view).toEqual(want);
  });

  it('text locks: set with uid and time, cleared only by their holder', () => {
    const p = pageOf(obj('t'));
    const lock = (lock: boolean) => opOf({ case: 'textLock', value: { id: 't', lock } });
    expect(applyToPage(p, lock(true), 'alice', undefined, 1234)).toEqual({ kind: 'lock', id: 't' });
    expect([p.locks.get('t'), p.lockAt.get('t')]).toEqual(['alice', 1234]);
    applyToPage(p, lock(false), 'bob');
    expect(p.locks.get('t')).toBe('alice');
    applyToPage(p, lock(false), 'alice');
    expect(p.locks.has('t') || p.lockAt.has('t')).toBe(false);
  });

  it.each<[string, MessageInitShape<typeof OpSchema>['kind']]>([
    ['AddPage', { case: 'addPage', value: { pageId: 'q' } }],
    ['DeletePage', { case: 'deletePage', value: { pageId: 'p' } }],
    ['SetCurrentPage', { case: 'setCurrentPage', value: { pageId: 'p' } }],
    ['SetPermission', { case: 'setPermission', value: { writers: ['a'] } }],
    ['SetBoardVisible', { case: 'setBoardVisible', value: { visible: false } }],
    ['SetViewLock', { case: 'setViewLock', value: { locked: true } }],
    ['SetBoardOptions', { case: 'setBoardOptions', value: { showAuthors: true } }],
    ['SetShowcase', { case: 'setShowcase', value: { workspaceId: 'w' } }],
    ['SetWorkDone', { case: 'setWorkDone', value: { done: true } }],
    ['SetAssignmentState', { case: 'setAssignmentState', value: { withdrawn: true } }],
    ['SetStageSource', { case: 'setStageSource', value: { source: { case: 'boardId', value: 'b' } } }],
    ['TabsChanged', { case: 'tabsChanged', value: { tabBoardId: 'b' } }],
    ['SetPlayback', { case: 'setPlayback', value: { state: 1 } }],
    ['SetStageFrame', { case: 'setStageFrame', value: { frame: { w: 5000 } } }],
  ])('%s leaves the page alone', (_name, kind) => {
    const p = pageOf(obj('a'));
    const before = structuredClone(p);
    expect(applyToPage(p, opOf(kind), 'u', 12)).toEqual({ kind: 'none' });
    expect({ ...p, seq: 10 }).toEqual(before);
    expect(p.seq).toBe(12);
  });
});

describe('TransformObjects', () => {
  const move = (ids: string[], t: Partial<typeof ID_XF> = {}) =>
    opOf({ case: 'transformObjects', value: { ids, ...ID_XF, e: 10, f: -10, ...t } });

  it('moves the objects on the page, skips the others', () => {
    const p = pageOf(obj('a'), obj('b'), obj('c'));
    expect(applyToPage(p, move(['a', 'x', 'c']), 'u')).toEqual({ kind: 'transform', ids: ['a', 'c'] });
    expect([p.objects.get('a')?.props.points, p.objects.get('b')?.props.points, p.objects.get('c')?.props.points]).toEqual([
      [2, 1],
      [1, 2],
      [2, 1],
    ]);
  });

  it('acts on the first 300 ids only', () => {
    const objects = Array.from({ length: 301 }, (_, i) => obj(`o${i}`));
    const p = pageOf(...objects);
    const change = applyToPage(p, move(objects.map((o) => o.id)), 'u');
    expect(change.kind === 'transform' && change.ids.length).toBe(300);
    expect(p.objects.get('o299')?.props.points).toEqual([2, 1]);
    expect(p.objects.get('o300')?.props.points).toEqual([1, 2]);
  });

  it('moves a repeated id once', () => {
    const p = pageOf(obj('a'));
    expect(applyToPage(p, move(['a', 'a']), 'u')).toEqual({ kind: 'transform', ids: ['a'] });
    expect(p.objects.get('a')?.props.points).toEqual([2, 1]);
  });

  it.each<[string, Op]>([
    ['scale 49,999', move(['a'], { scale: 49_999 })],
    ['a shift out of range', move(['a'], { e: 1_000_001 })],
    ['no listed object on the page', move(['x', 'y'])],
  ])('%s changes nothing', (_name, op) => {
    const p = pageOf(obj('a'));
    expect(applyToPage(p, op, 'u', 11)).toEqual({ kind: 'none' });
    expect(p.objects.get('a')?.props.points).toEqual([1, 2]);
    expect(p.seq).toBe(11);
  });
});
