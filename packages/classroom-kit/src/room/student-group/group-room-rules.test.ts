import { describe, expect, it } from 'vitest';
import type { GroupVisitor } from '../groups/types';
import { awayStepOf } from './away-mates';
import { groupGainOf, groupNoticeOf, liveSayOf, mateStateOf, matesOrderOf, submitLookOf, tabTimeOf, visitBandOf } from './group-room-rules';

describe('the group tab time', () => {
  it.each([
    ['counting back wins over the group time', 200, 7, { kind: 'back', n: 7 }],
    ['no group time', null, null, { kind: 'none' }],
    ['time up', 0, null, { kind: 'up' }],
    ['plenty left', 754, null, { kind: 'left', time: '12:34', warn: false }],
    ['the last minute warns', 60, null, { kind: 'left', time: '1:00', warn: true }],
    ['one second more does not', 61, null, { kind: 'left', time: '1:01', warn: false }],
  ] as const)('%s', (_n, remain, back, want) => expect(tabTimeOf(remain, back)).toEqual(want));
});

describe('what the tab says as the time runs', () => {
  it.each([
    ['nothing on opening', null, 250, null],
    ['crossing 5 minutes', 301, 300, 'groupsLive5'],
    ['crossing 5 minutes while the page was hidden', 320, 250, 'groupsLive5'],
    ['below 5 minutes already', 299, 298, null],
    ['crossing 5 minutes straight into the last minute says the last minute', 400, 50, 'groupsLive1'],
    ['crossing 1 minute', 61, 60, 'groupsLive1'],
    ['reaching 0', 1, 0, 'groupsKidTimeUp'],
    ['staying at 0 says nothing new', 0, 0, null],
    ['more time given says nothing', 50, 400, null],
  ] as const)('%s', (_n, prev, next, want) => expect(liveSayOf(prev, next)).toBe(want));
});

const v = (id: string, mode: GroupVisitor['mode']): GroupVisitor => ({ id, fullName: id, mode });

describe('the side column and pills', () => {
  it.each([
    ['no visitor', [], null],
    ['the teacher in the group', [v('gv', 'OPEN')], { open: true, assistant: false, pill: 'hsVisitOpen', full: 'grpHsBandVisitOpen' }],
    ['the teacher watching', [v('gv', 'SILENT')], { open: false, assistant: false, pill: 'hsVisitSilent', full: 'grpHsBandVisitSilent' }],
    ['the assistant alone in the group', [v('ta', 'OPEN')], { open: true, assistant: true, pill: 'taRole', full: 'grpHsBandVisitOpenTa' }],
    ['the assistant open, the teacher watching: the open one counts', [v('ta', 'OPEN'), v('gv', 'SILENT')], { open: true, assistant: true, pill: 'taRole', full: 'grpHsBandVisitOpenTa' }],
    ['both watching', [v('ta', 'SILENT'), v('gv', 'SILENT')], { open: false, assistant: false, pill: 'hsVisitSilent', full: 'grpHsBandVisitSilent' }],
  ] as const)('visit pill: %s', (_n, visitors, want) => expect(visitBandOf(visitors, 'ta')).toEqual(want));

  it.each([
    ['offline covers everything', { offline: true, phase: 'retrying', mediaFlaky: true, mediaFailed: false }, 'offline'],
    ['the router retries', { offline: false, phase: 'retrying', mediaFlaky: false, mediaFailed: false }, 'retry'],
    ['the media is flaky', { offline: false, phase: 'group', mediaFlaky: true, mediaFailed: false }, 'retry'],
    ['the media failed', { offline: false, phase: 'group', mediaFlaky: false, mediaFailed: true }, 'retry'],
    ['joining quietly', { offline: false, phase: 'joining', mediaFlaky: false, mediaFailed: false }, 'host'],
  ] as const)('notice: %s', (_n, s, want) => expect(groupNoticeOf(s)).toBe(want));

  it.each([
    ['gone beats everything', { away: true, talking: true, writing: true, present: false, micOn: false }, 'away'],
    ['talking beats writing', { away: false, talking: true, writing: true, present: true, micOn: true }, 'talking'],
    ['writing with the mic off', { away: false, talking: false, writing: true, present: true, micOn: false }, 'writing'],
    ['present with the mic off', { away: false, talking: false, writing: false, present: true, micOn: false }, 'muted'],
    ['not in the room yet is not muted', { away: false, talking: false, writing: false, present: false, micOn: false }, 'idle'],
    ['present and listening', { away: false, talking: false, writing: false, present: true, micOn: true }, 'idle'],
  ] as const)('teammate: %s', (_n, m, want) => expect(mateStateOf(m)).toBe(want));

  it('puts the student first, the others in the server order', () => {
    expect(matesOrderOf([{ id: 'a' }, { id: 'me' }, { id: 'b' }], 'me').map((m) => m.id)).toEqual(['me', 'a', 'b']);
  });
});

describe('the hand-in button', () => {
  it.each([
    ['handed in', { submitted: true, remainS: 0, hasInk: true }, { key: 'grpHsResubmit', primary: false, nudge: false }],
    ['time up', { submitted: false, remainS: 0, hasInk: false }, { key: 'grpHsSubmit', primary: true, nudge: true }],
    ['last minute', { submitted: false, remainS: 60, hasInk: false }, { key: 'grpHsSubmitLastMin', primary: true, nudge: false }],
    ['ink on the board', { submitted: false, remainS: 300, hasInk: true }, { key: 'grpHsSubmit', primary: true, nudge: false }],
    ['an empty board', { submitted: false, remainS: 300, hasInk: false }, { key: 'grpHsSubmit', primary: false, nudge: false }],
    ['no group time, empty', { submitted: false, remainS: null, hasInk: false }, { key: 'grpHsSubmit', primary: false, nudge: false }],
  ] as const)('%s', (_n, s, want) => expect(submitLookOf(s)).toEqual(want));
});

describe('the group room audio', () => {
  it.each([
    ['a teammate normally', 'u-binh', false, false, 1],
    ['a teammate while the teacher speaks to all groups', 'u-binh', true, false, 0.3],
    ['a teammate while a shared screen is followed', 'u-binh', false, true, 0.3],
    ['the teacher stays at full volume', 'staff:u-gv-lan', true, true, 1],
  ] as const)('%s', (_n, id, broadcasting, following, want) => expect(groupGainOf(id, { broadcasting, following })).toBe(want));
});

describe('teammates gone', () => {
  const run = (steps: Array<[at: number, present: string[], live: boolean]>) => {
    let since = new Map<string, number>();
    let last = awayStepOf(since, [], new Set(), true, 0);
    for (const [at, present, live] of steps) {
      last = awayStepOf(since, ['me', 'binh', 'chi'], new Set(['me', ...present]), live, at);
      since = last.since;
    }
    return last;
  };
  it.each([
    ['out for 10 s and back is never gone', [[0, ['binh', 'chi'], true], [1_000, ['chi'], true], [11_000, ['chi'], true], [11_500, ['binh', 'chi'], true], [30_000, ['binh', 'chi'], true]], [], null],
    ['missing for 15 s while live is gone', [[0, ['chi'], true], [15_000, ['chi'], true]], ['binh'], null],
    ['missing, checked again when the limit comes', [[0, ['chi'], true], [5_000, [], true]], [], 15_000],
    ['while offline nobody is gone and the times start again', [[0, ['chi'], true], [10_000, ['chi'], false], [20_000, ['chi'], true], [30_000, ['chi'], true]], [], 35_000],
  ] as const)('%s', (_n, steps, gone, nextAt) => {
    const r = run(steps as unknown as Array<[number, string[], boolean]>);
    expect([...r.gone]).toEqual(gone);
    expect(r.nextAt).toBe(nextAt);
  });
});
