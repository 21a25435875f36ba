import { describe, expect, it } from 'vitest';
import type { ParticipantView } from '../../../livekit/room-view';
import { kitTables } from '../../../i18n/tables';
import { duplicateTails } from '../../../logic/names';
import { boardSideStripOf, buildSpecs, columnOf, flagOf, stageMainOf, stageReceives, starsDrawingOf, tileLabelOf, tileStateOf, tileVt, type Spec } from './tiles';

const pv = (identity: string, name = identity, o: Partial<ParticipantView> = {}): ParticipantView => ({
  identity,
  name,
  isLocal: false,
  micOn: true,
  camOn: false,
  videoTrack: null,
  quality: 3,
  speaking: false,
  ...o,
});
const t = (k: string) => kitTables.vi.room[k] ?? k;
const teacher = { id: 'gv', fullName: 'Trần Thị Lan', gender: 'FEMALE' };
const assistant = { id: 'tg', fullName: 'Phạm Hà', gender: null };
const viewer = { id: 'me', fullName: 'Nguyễn Minh Anh' };

function peopleOf(remotes: ParticipantView[], o: { teacher?: boolean; assistant?: boolean } = {}) {
  return buildSpecs({ language: 'VI', local: pv('me', viewer.fullName, { isLocal: true }), remotes, viewer, teacher: o.teacher === false ? null : teacher, assistant: o.assistant === false ? null : assistant, t });
}

const keys = (s: readonly Spec[]) => s.map((x) => x.key);

describe('buildSpecs', () => {
  it('teacher, assistant, the student, then classmates by Vietnamese name, accents and case ignored', () => {
    const s = peopleOf([pv('c3', 'Đỗ Bình'), pv('tg'), pv('c1', 'an Lê'), pv('gv'), pv('c2', 'Ánh Vũ'), pv('c4', '')]);
    expect(keys(s)).toEqual(['gv', 'tg', 'me', 'c1', 'c2', 'c4', 'c3']);
    expect(s[0]).toMatchObject({ teacher: true, prefix: 'Cô', call: 'Cô Trần Thị Lan' });
    expect(s[1]).toMatchObject({ prefix: 'Trợ giảng ·', call: 'Trợ giảng Phạm Hà' });
    expect(s[2]).toMatchObject({ mine: true, prefix: 'Bạn ·' });
    // Without a media name the identity stands in.
    expect(s.find((x) => x.key === 'c4')!.name).toBe('c4');
  });
  it('staff not in the media room get no tile; the student always does', () => {
    const s = buildSpecs({ language: 'VI', local: null, remotes: [pv('c1')], viewer, teacher, assistant, t });
    expect(keys(s)).toEqual(['me', 'c1']);
    expect(s[0]!.p).toBeUndefined();
  });
});

describe('stageMainOf and columnOf', () => {
  const s = peopleOf([pv('gv'), pv('tg'), pv('c1', 'Lê An'), pv('c2', 'Vũ Bình')]);
  it.each([
    ['the speaker', 'c1', null, false, { main: 'c1', lead: null, self: false }],
    ['the teacher when nobody speaks', null, null, false, { main: 'gv', lead: null, self: false }],
    ['a spotlight takes the big tile, the speaker heads the column', 'gv', 'c2', false, { main: 'c2', lead: 'gv', self: false }],
    ['the spotlighted classmate is also the speaker', 'c2', 'c2', false, { main: 'c2', lead: 'gv', self: false }],
    ['the student in the spotlight', 'gv', 'me', false, { main: 'me', lead: 'gv', self: true }],
    ['staff are never spotlighted onto the big tile', 'c1', 'tg', false, { main: 'c1', lead: null, self: false }],
    ['a plain share keeps the big place', 'gv', 'c2', true, { main: 'gv', lead: null, self: false }],
  ] as const)('%s', (_n, speaker, spot, share, want) => {
    const m = stageMainOf(s, speaker, spot, share);
    expect({ main: m.main?.key ?? null, lead: m.lead?.key ?? null, self: m.spotSelf }).toEqual(want);
  });
  it.each([
    ['classmates shown', true, null, ['me', 'c1', 'c2'], ['tg']],
    ['classmates hidden: the student and staff stay', false, null, ['me'], ['tg']],
    ['hidden, but the spotlighted classmate stays', false, 'c2', ['me', 'c2'], ['tg']],
  ] as const)('%s', (_n, shown, spot, wall, staff) => {
    const c = columnOf(s, stageMainOf(s, 'gv', null), shown, spot);
    expect({ wall: keys(c.wall), staff: keys(c.staff) }).toEqual({ wall, staff });
  });
  it('the lead is not repeated in the column', () => {
    const m = stageMainOf(s, 'gv', 'c2');
    const c = columnOf(s, m, true, 'c2');
    expect(keys(c.wall)).toEqual(['me', 'c1']);
  });
});

describe('tile labels', () => {
  const klass = peopleOf([pv('gv'), pv('tg'), pv('a', 'Lê Ngọc Anh'), pv('b', 'Đỗ Thị Lan'), pv('c', 'Vũ Thị Thu'), pv('d', 'Hoa')]);
  const dups = duplicateTails(klass.filter((x) => !x.teacher).map((x) => x.name));
  it.each([
    ['gv', 'big', 'Cô Trần Thị Lan'],
    ['gv', 'list', 'Cô Trần Thị Lan'],
    ['tg', 'list', 'Trợ giảng Phạm Hà'],
    ['me', 'list', 'Bạn · Minh Anh'],
    ['me', 'big', 'Bạn · Nguyễn Minh Anh'],
    ['a', 'list', 'Ngọc Anh'],
    ['b', 'list', 'Lan'],
    ['c', 'list', 'Thu'],
    ['d', 'list', 'Hoa'],
    ['a', 'big', 'Lê Ngọc Anh'],
  ] as const)('%s %s → %s', (key, size, want) => {
    expect(tileLabelOf(klass.find((x) => x.key === key)!, size, dups)).toBe(want);
  });
  it('two classmates sharing the last call word read their middle word too', () => {
    const two = peopleOf([pv('x', 'Nguyễn Văn Nam'), pv('y', 'Trần Đức Nam'), pv('z', 'Lê Thị Lan')], { teacher: false, assistant: false });
    const d = duplicateTails(two.map((x) => x.name));
    expect(two.map((x) => tileLabelOf(x, 'list', d))).toEqual(['Bạn · Minh Anh', 'Lan', 'Văn Nam', 'Đức Nam']);
  });
});

describe('tile state, flag, stars, transition name', () => {
  const track = {} as never;
  const base = (o: Partial<Spec>): Spec => ({ key: 'k', name: 'A', prefix: '', teacher: false, mine: false, gender: null, call: '', ...o });
  it.each([
    ['own tile while connecting', base({ mine: true, p: pv('k', 'A', { camOn: true, videoTrack: track }) }), true, true, 'sending'],
    ['another without participant', base({}), false, true, 'sending'],
    ['camera on and received', base({ p: pv('k', 'A', { camOn: true, videoTrack: track }) }), false, true, 'video'],
    ['camera on, not received: audio only', base({ p: pv('k', 'A', { camOn: true, videoTrack: track }) }), false, false, 'audioOnly'],
    ['own camera is always shown', base({ mine: true, p: pv('k', 'A', { camOn: true, videoTrack: track }) }), false, false, 'video'],
    ['camera off', base({ p: pv('k') }), false, false, 'initials'],
  ] as const)('%s', (_n, s, connecting, receives, want) => {
    expect(tileStateOf(s, connecting, receives)).toBe(want);
  });
  it.each([
    ['k', 'k', ['k'], 'onboard'],
    ['k', null, ['k'], 'hand'],
    ['k', 'x', [], null],
  ] as const)('flag of %s (board %s, hands %j) = %s', (key, board, hands, want) => {
    expect(flagOf(key, board, new Set(hands))).toBe(want);
  });
  it.each([
    [0, null],
    [2, { row: 2 }],
    [3, { row: 3 }],
    [4, { count: 4 }],
    [25, { count: 10 }],
  ])('%i stars → %j', (n, want) => {
    expect(starsDrawingOf(n)).toEqual(want);
  });
  it('transition names keep letters, digits, _ and -', () => {
    expect(tileVt('u-an_1@school.vn')).toBe('bt-u-an_1_school_vn');
  });
});

describe('stage video gate', () => {
  const f = { visible: new Set(['gv', 'c1', 'me']), speakerId: 'gv', localId: 'me', spotId: 'c9' };
  it.each([
    ['visible at level 0', 'c1', 0, true],
    ['scrolled off the column', 'c5', 0, false],
    ['level 1: only the speaker', 'c1', 1, false],
    ['level 1: the speaker', 'gv', 1, true],
    ['level 2: nobody', 'gv', 2, false],
    ['the local one always', 'me', 2, true],
    ['the spotlighted always, even off the column', 'c9', 2, true],
  ] as const)('%s', (_n, id, level, want) => {
    expect(stageReceives(id, { ...f, level })).toBe(want);
  });
});

describe('boardSideStripOf', () => {
  const s = peopleOf([pv('gv'), pv('tg'), pv('c1', 'Lê An'), pv('c2', 'Học sinh Vũ Minh Bình')]);
  it.each([
    ['shown, nobody at the board', true, null, { note: null, tiles: ['me', 'c2', 'c1'], staff: ['gv', 'tg'], at: 'bottom', mine: false }],
    ['hidden: only the own tile, staff on top', false, null, { note: null, tiles: ['me'], staff: ['gv', 'tg'], at: 'top', mine: false }],
    ['hidden, a classmate at the board comes first with the note', false, 'c2', { note: 'Minh Bình', tiles: ['c2', 'me'], staff: ['gv', 'tg'], at: 'top', mine: false }],
    ['shown, a classmate at the board first', true, 'c2', { note: 'Minh Bình', tiles: ['c2', 'me', 'c1'], staff: ['gv', 'tg'], at: 'bottom', mine: false }],
    ['the student at the board', true, 'me', { note: null, tiles: ['me', 'c2', 'c1'], staff: ['gv', 'tg'], at: 'bottom', mine: true }],
  ] as const)('%s', (_n, shown, stage, want) => {
    const strip = boardSideStripOf(s, shown, stage, 'me')!;
    expect({ note: strip.onBoardNote, tiles: keys(strip.tiles), staff: keys(strip.staff), at: strip.staffAt, mine: strip.mineOnBoard }).toEqual(want);
  });
  it('nothing at all without tiles or staff', () => {
    expect(boardSideStripOf([], true, null, 'me')).toBeNull();
  });
});
