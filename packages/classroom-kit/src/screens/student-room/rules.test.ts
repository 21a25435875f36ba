// The room's pure rules as tables: its flags, the view and screen chosen,
// the tab transitions, what locks the work tab, the notice band's
// precedence, the leave dialog's work line, the host strip's timing and the
// board bar's tab placement.
import { describe, expect, it } from 'vitest';
import { isLatePull, nextTab, TAB_START, type TabEvent, type TabState } from '../../logic/workspace';
import { HOST_START, hostKindOf, hostShown, observeHost } from '../../logic/mic';
import { roomFlagsOf } from './flags';
import { keptBoardOf, mineLockTextOf, screenOf, tabViewOf, teacherPresentingOf, workAwayOf, workOpenOf } from './view';
import { bandOf, flakyNoticeShown, type BandInputs } from './band';
import { leaveAsk, leaveDialogOf } from './leave';
import { tabsCentred } from './top-tabs';
import { roomTierKey } from './texts';

describe('room flags', () => {
  it.each([
    // state, reconnecting, focus → loading flaky inRoom connecting failed locked veil
    ['idle', false, 'off', [1, 0, 0, 1, 0, 0, 0]],
    ['connecting', false, 'off', [1, 0, 0, 1, 0, 0, 0]],
    ['connected', false, 'off', [0, 0, 1, 0, 0, 0, 0]],
    ['connected', true, 'on', [0, 1, 1, 1, 0, 1, 1]],
    ['reconnecting', false, 'locking', [0, 1, 1, 1, 0, 1, 1]],
    ['failed', true, 'unlockedOffline', [0, 1, 0, 1, 1, 0, 0]],
    ['disconnected', false, 'off', [0, 0, 0, 0, 0, 0, 0]],
  ] as const)('%s, reconnecting %s, focus %s', (state, reconnecting, focus, want) => {
    const f = roomFlagsOf(state, reconnecting, focus);
    expect([f.loading, f.flaky, f.inRoom, f.connecting, f.failed, f.locked, f.veil].map(Number)).toEqual(want);
  });
});

describe('the view and the screen', () => {
  const tab = (view: TabState['view']): TabState => ({ view, boardDot: false });
  it.each([
    // tab, away, workspace handed in, board active → view
    ['stage', false, true, true, 'board'],
    ['stage', true, true, true, 'stage'],
    ['stage', false, true, false, 'stage'],
    ['workspace', false, true, true, 'workspace'],
    ['workspace', false, false, true, 'stage'],
    ['board', true, true, true, 'board'],
    ['board', false, true, false, 'stage'],
  ] as const)('tab %s, away %s, work %s, board %s → %s', (t, away, hasWorkspace, boardActive, want) => {
    expect(tabViewOf(tab(t), { away, hasWorkspace, boardActive })).toBe(want);
  });

  it('away is a flaky room or a work sync off line since some time', () => {
    expect(workAwayOf(true, null)).toBe(true);
    expect(workAwayOf(false, null)).toBe(false);
    expect(workAwayOf(false, { status: 'offline', offlineSince: 5 })).toBe(true);
    expect(workAwayOf(false, { status: 'offline', offlineSince: null })).toBe(false);
    expect(workAwayOf(false, { status: 'online', offlineSince: 5 })).toBe(false);
  });

  it.each([
    ['stage', 'group', false, 'group'],
    ['workspace', 'joining', true, 'group'],
    ['board', 'retrying', true, 'group'],
    ['board', 'idle', true, 'boards'],
    ['workspace', null, false, 'boards'],
    ['board', null, false, 'stage'],
    ['stage', null, true, 'stage'],
  ] as const)('view %s, group phase %s, board %s → %s', (view, groupPhase, boardActive, want) => {
    expect(screenOf(view, { groupPhase, boardActive })).toBe(want);
  });

  it('the teacher\'s board is kept while only hidden, and let go once closed or replaced', () => {
    const sync = {};
    const shown = { sync, initial: 1 };
    const again = { sync, initial: 2 };
    const other = { sync: {}, initial: 3 };
    expect(keptBoardOf(null, shown, sync)).toBe(shown);
    // Hidden: the class board's sync is still this board's.
    expect(keptBoardOf(shown, null, sync)).toBe(shown);
    // Shown again: the new record is the one drawn.
    expect(keptBoardOf(shown, again, sync)).toBe(again);
    // No sync any more (closed, or left), one not known, or another board's.
    expect(keptBoardOf(shown, null, null)).toBeNull();
    expect(keptBoardOf(shown, null, undefined)).toBeNull();
    expect(keptBoardOf(shown, null, other.sync)).toBeNull();
    expect(keptBoardOf(null, null, sync)).toBeNull();
  });
});

describe('tab transitions', () => {
  const s = (view: TabState['view'], boardDot = false): TabState => ({ view, boardDot });
  it.each<[TabState, TabEvent, TabState]>([
    [TAB_START, { kind: 'boardShown', late: false }, s('board')],
    [s('workspace', true), { kind: 'boardShown', late: false }, s('board')],
    [s('board'), { kind: 'boardShown', late: true }, s('board')],
    [s('stage'), { kind: 'boardShown', late: true }, s('board')],
    [s('workspace'), { kind: 'boardShown', late: true }, s('workspace', true)],
    [s('board', true), { kind: 'boardGone', hasWork: true }, s('workspace')],
    [s('board'), { kind: 'boardGone', hasWork: false }, s('stage')],
    [s('workspace', true), { kind: 'boardGone', hasWork: false }, s('workspace')],
    [s('board', true), { kind: 'assigned' }, s('workspace', true)],
    [s('workspace', true), { kind: 'staged' }, s('board')],
    [s('workspace', true), { kind: 'pick', view: 'board' }, s('board')],
    [s('board', true), { kind: 'pick', view: 'workspace' }, s('workspace', true)],
  ])('%j + %j', (from, e, want) => {
    expect(nextTab(from, e)).toEqual(want);
  });

  it('a pull is late within 15 s of coming back', () => {
    expect(isLatePull(10_000, null)).toBe(false);
    expect(isLatePull(10_000, 0)).toBe(true);
    expect(isLatePull(15_000, 0)).toBe(false);
  });
});

describe('what locks the work tab', () => {
  it.each([
    [{}, false, null],
    [{}, true, { key: 'wsTabMineLocked' }],
    [{ showAgg: true }, false, { key: 'wsTabMinePresenting' }],
    [{ otherShowcase: true, group: { name: 'Nhóm 2' } }, true, { key: 'wsTabMinePresenting' }],
    [{ group: { name: 'Nhóm 2' } }, true, { key: 'wsTabMineGroupPresenting', group: 'Nhóm 2' }],
    [{ group: { name: null } }, false, { key: 'wsTabMineGroupPresentingAny' }],
  ] as const)('presenting %j, focus locked %s', (p, locked, want) => {
    expect(mineLockTextOf(p, locked)).toEqual(want);
    expect(teacherPresentingOf(p)).toBe(Object.keys(p).length > 0);
  });

  it('the focus lock opens the tab only for work given or shown during it', () => {
    expect([workOpenOf(false, false), workOpenOf(true, false), workOpenOf(true, true)]).toEqual([true, false, true]);
  });
});

describe('the notice band', () => {
  const base: BandInputs = { screen: 'stage', failed: false, flaky: false, veilUp: false, rejoinedAt: null, host: null, savePill: null, workBanner: false };
  it.each<[Partial<BandInputs>, string | null]>([
    [{}, null],
    [{ failed: true, flaky: true, rejoinedAt: '08:00', host: 'classContinues' }, 'mediaDown'],
    [{ flaky: true, rejoinedAt: '08:00' }, 'offlineVeil'],
    [{ flaky: true, ageBand: 'LITTLE' }, 'offlineVeilLittle'],
    [{ flaky: true, veilUp: true }, null],
    [{ screen: 'board', flaky: true, veilUp: true }, 'offlineVeil'],
    [{ screen: 'board', flaky: true, savePill: 'offline' }, null],
    [{ rejoinedAt: '08:05', host: 'classContinues' }, 'focusRejoined'],
    [{ host: 'classContinues' }, null],
    [{ screen: 'board', host: 'classContinues' }, 'hostBannerContinues'],
    [{ screen: 'board', host: 'assistantHolds' }, 'hostBannerAssistant'],
    [{ screen: 'workspace', host: 'teacherGone' }, 'hostBannerGone'],
    [{ screen: 'workspace', failed: true, workBanner: true }, null],
    [{ screen: 'board', failed: true, workBanner: true }, 'mediaDown'],
  ])('%j → %s', (o, want) => {
    expect(bandOf({ ...base, ...o })?.key ?? null).toBe(want);
  });

  it('the kinds: warnings for trouble, information for the rest', () => {
    expect(bandOf({ ...base, screen: 'board', host: 'teacherGone' })?.kind).toBe('info');
    expect(bandOf({ ...base, screen: 'board', host: 'assistantHolds' })?.kind).toBe('warn');
    expect(bandOf({ ...base, rejoinedAt: '08:05' })).toEqual({ key: 'focusRejoined', kind: 'info', t: '08:05' });
    expect([flakyNoticeShown(true, 'saved'), flakyNoticeShown(true, 'offline'), flakyNoticeShown(false, null)]).toEqual([true, false, false]);
  });
});

describe('the leave dialog', () => {
  it.each([
    [null, null],
    [{ hasContent: false, pendingOps: 3, imagesUploading: true }, null],
    [{ hasContent: true, pendingOps: 0, imagesUploading: false }, 'leaveSaved'],
    [{ hasContent: true, pendingOps: 2, imagesUploading: false }, 'leaveOnDevice'],
    [{ hasContent: true, pendingOps: 0, imagesUploading: true }, 'leaveOnDevice'],
  ] as const)('work %j → %s', (w, want) => {
    expect(leaveDialogOf(w).work).toBe(want);
  });

  it('under the focus lock the button only hints', () => {
    expect(['off', 'locking', 'on', 'unlockedOffline'].map((f) => leaveAsk(f as never))).toEqual(['dialog', 'focusBlocked', 'focusBlocked', 'dialog']);
  });
});

describe('the host strip', () => {
  it('shows from the loss, but not earlier than 3 s after the teacher was last back', () => {
    let w = observeHost(HOST_START, false, 0);
    expect(w).toEqual(HOST_START);
    w = observeHost(w, true, 1_000);
    expect(hostShown(w, 1_000)).toBe(true);
    w = observeHost(w, false, 2_000);
    expect(hostShown(w, 2_000)).toBe(false);
    w = observeHost(w, true, 3_000);
    expect(hostShown(w, 4_999)).toBe(false);
    expect(hostShown(w, 5_000)).toBe(true);
    expect(observeHost(w, true, 9_000)).toBe(w);
  });

  it.each([
    [{ leftOnPurpose: true, hasController: true }, 'teacherGone'],
    [{ leftOnPurpose: false, hasController: true }, 'assistantHolds'],
    [{ leftOnPurpose: false, hasController: false }, 'classContinues'],
  ] as const)('%j → %s', (h, want) => expect(hostKindOf(h)).toBe(want));
});

describe('the board bar tabs', () => {
  it.each([
    [{ inner: 1000, tabs: 300, title: 100, right: 200 }, true],
    [{ inner: 1000, tabs: 300, title: 400, right: 100 }, true],
    [{ inner: 1000, tabs: 300, title: 100, right: 330 }, false],
    [{ inner: 700, tabs: 300, title: 500, right: 100 }, true],
    [{ inner: 600, tabs: 300, title: 500, right: 100 }, false],
  ])('%j → centred %s', (m, want) => expect(tabsCentred(m)).toBe(want));
});

describe('tier texts', () => {
  it.each([
    ['leaveQ', 'G1_2', 'leaveQ_g12'],
    ['leaveQ', 'G3_5', 'leaveQ'],
    ['leaveQ', 'G6_12', 'leaveQ_g612'],
    ['leaveSaved', 'G6_12', 'leaveSaved'],
    ['hostBannerGone', 'G1_2', 'hostBannerGone_g12'],
    ['leaving', 'G1_2', 'leaving'],
  ] as const)('%s at %s → %s', (key, level, want) => expect(roomTierKey(key, level)).toBe(want));
});
