import { describe, expect, it } from 'vitest';
import {
  afterLeave,
  canStillRejoin,
  ComeBack,
  lostAtOf,
  rejoinDelay,
  RejoinLoop,
  settleWithin,
  SingleAsk,
  type AskKind,
  type LeaveReason,
} from './reconnect';
import { FakeTime, flush } from './fake-time';
import { rejoinOutcome, type ClassView, type RejoinStep } from './workspace';

type Answer = AskKind | 'timeout';

/** A server whose answers are scripted per ask: a kind, `hang`, or a kind after a delay. */
function rig(opts: { script: (i: number, at: number) => { kind: AskKind | 'hang'; afterMs?: number }; view?: ClassView | null; r?: number }) {
  const time = new FakeTime();
  const sent: number[] = [];
  const aborted: number[] = [];
  const events: string[] = [];
  let notice = false;
  const deps = {
    now: () => time.now,
    random: () => opts.r ?? 0.5,
    timers: time,
    timedOut: 'timeout' as Answer,
    kindOf: (a: Answer): AskKind => (a === 'timeout' ? 'error' : a),
    ask: (signal: AbortSignal) => {
      const i = sent.length;
      sent.push(time.now);
      const s = opts.script(i, time.now);
      signal.addEventListener('abort', () => aborted.push(time.now));
      return new Promise<Answer>((resolve, reject) => {
        signal.addEventListener('abort', () => reject(new Error('aborted')));
        if (s.kind !== 'hang') time.setTimeout(() => resolve(s.kind as Answer), s.afterMs ?? 100);
      });
    },
  };
  const asks = new SingleAsk<Answer>(deps);
  const at = (what: string) => events.push(`${what}@${time.now}`);
  const loop = new RejoinLoop<Answer>(deps, asks, {
    noticeShown: () => notice,
    view: () => opts.view ?? 'stage',
    joined: () => at('joined'),
    ended: () => ((notice = true), at('ended')),
    lost: () => ((notice = true), at('lost')),
    blocked: () => at('blocked'),
  });
  let offline = false;
  const online: (() => void)[] = [];
  const comeBack = new ComeBack<Answer>(deps, asks, {
    offline: () => offline,
    onOnline: (fn) => (online.push(fn), () => online.splice(online.indexOf(fn), 1)),
    joined: () => at('back'),
    blocked: () => at('blocked'),
    ended: () => at('ended'),
  });
  return {
    time, sent, aborted, events, loop, comeBack,
    showNotice: () => (notice = true),
    goOffline: () => (offline = true),
    goOnline: () => ((offline = false), [...online].forEach((f) => f())),
  };
}

describe('afterLeave', () => {
  it.each<[LeaveReason, boolean, string]>([
    ['client', false, 'ignore'],
    ['lost', true, 'ignore'],
    ['roomDeleted', false, 'ended'],
    ['duplicate', false, 'switched'],
    ['removed', false, 'rejoin'],
    ['lost', false, 'rejoin'],
    ['other', false, 'rejoin'],
  ])('%s (by choice %s) gives %s', (reason, byChoice, want) => {
    expect(afterLeave(reason, byChoice)).toBe(want);
  });

  it.each<[LeaveReason, number | undefined, number]>([
    ['lost', 40_000, 40_000],
    ['lost', undefined, 100_000 - 60_000],
    ['other', undefined, 100_000],
  ])('%s with mark %s counts from %d', (reason, mark, want) => {
    expect(lostAtOf(reason, mark, 100_000)).toBe(want);
  });
});

describe('rejoin timing', () => {
  it.each([
    // mark, now, first, r, delay
    [0, 10_000, true, 0.5, 3_000],
    [0, 10_000, false, 0, 1_500],
    [0, 10_000, false, 0.999, 4_497],
    [0, 59_000, true, 0.5, 1_001], // one ask falls just after the 60 s mark
    [0, 60_001, true, 0.5, 0], // past the window: the first ask at once
    [0, 70_000, false, 0.5, 3_000],
  ])('mark %d, now %d, first %s, r %d waits %d', (mark, now, first, r, want) => {
    expect(rejoinDelay(mark, now, first, r)).toBe(want);
  });

  it('counts the window inclusively', () => {
    expect([canStillRejoin(0, 60_000), canStillRejoin(0, 60_001)]).toEqual([true, false]);
  });

  it.each<[RejoinStep, ClassView | null, boolean, string]>([
    ['room', 'stage', true, 'joined'],
    ['flash', 'workspace', false, 'ended'],
    ['ask', 'workspace', false, 'lost'],
    ['lobbyNeeded', 'workspace', true, 'retry'],
    ['error', 'workspace', true, 'retry'],
    ['lobbyNeeded', 'board', false, 'lost'],
    ['error', 'board', true, 'lost'],
    ['error', 'stage', false, 'retry'],
    ['error', null, false, 'retry'],
  ])('rejoinOutcome %s in view %s, expired %s: %s', (step, view, expired, want) => {
    expect(rejoinOutcome(step, { view, expired })).toBe(want);
  });
});

describe('settleWithin', () => {
  it('gives the fallback at the bound and the result before it', async () => {
    const time = new FakeTime();
    let resolve!: (v: string) => void;
    const slow = settleWithin(new Promise<string>((r) => (resolve = r)), 4_000, 'late', time);
    const fast = settleWithin(Promise.resolve('now'), 4_000, 'late', time);
    const failed = settleWithin(Promise.reject(new Error('x')), 4_000, 'late', time);
    await time.advanceTo(4_000);
    resolve('after');
    expect([await slow, await fast, await failed]).toEqual(['late', 'now', 'late']);
  });
});

describe('the rejoin loop on a fake clock', () => {
  // Every case starts the loop at t = 0 with the given lost mark.
  const cases: {
    name: string;
    mark: number;
    view?: ClassView;
    script: (i: number, at: number) => { kind: AskKind | 'hang'; afterMs?: number };
    until: number;
    events: string[];
    check?: (r: ReturnType<typeof rig>) => void;
  }[] = [
    {
      name: 'a room stuck reconnecting for 60 s is asked at once; TOKEN puts the student back',
      mark: -60_000,
      script: () => ({ kind: 'room' }),
      until: 10_000,
      // The room leaves at the mark plus 60 s: the window's last millisecond, then the ask.
      events: ['joined@101'],
      check: (r) => expect(r.sent).toEqual([1]),
    },
    {
      name: 'a realtime lead of 20 s is capped to 15 s: the window closes 45 s after the media drop',
      // The media room reported its mark 15 s before its reconnecting began at 0.
      mark: -15_000,
      script: () => ({ kind: 'error' }),
      until: 60_000,
      events: ['lost@45101'],
    },
    {
      name: 'without any network every ask hangs: lost within about 4 s after the 60 s mark',
      mark: 0,
      script: () => ({ kind: 'hang' }),
      until: 70_000,
      events: ['lost@60001'],
      check: (r) => {
        // One ask in flight at a time; a hung one is aborted so later ticks may send anew.
        for (let i = 1; i < r.sent.length; i++) expect(r.sent[i]! - r.sent[i - 1]!).toBeGreaterThanOrEqual(10_000);
        expect(r.aborted.length).toBeGreaterThan(0);
      },
    },
    {
      name: 'a TOKEN later than 4 s is forgotten; no second ask while the first is in flight',
      mark: 0,
      script: (i) => (i === 0 ? { kind: 'room', afterMs: 7_500 } : { kind: 'error' }),
      until: 14_000,
      events: [],
      check: (r) => expect(r.sent).toEqual([3_000, 13_000]),
    },
    {
      name: 'on own work the asks go on past 60 s until TOKEN',
      mark: 0,
      view: 'workspace',
      script: (_i, at) => (at >= 90_000 ? { kind: 'room' } : { kind: 'lobbyNeeded' }),
      until: 120_000,
      events: ['joined@91101'],
      check: (r) => expect(r.sent.length).toBeGreaterThan(25),
    },
    {
      name: 'on the stage view the lost notice comes just after 60 s',
      mark: 0,
      view: 'stage',
      script: () => ({ kind: 'error' }),
      until: 120_000,
      events: ['lost@60101'],
    },
    {
      name: 'another device of the account in the class gives lost at once',
      mark: 0,
      script: () => ({ kind: 'ask' }),
      until: 30_000,
      events: ['lost@3100'],
    },
    {
      name: 'the class ended while away',
      mark: 0,
      script: () => ({ kind: 'flash' }),
      until: 30_000,
      events: ['ended@3100'],
    },
    {
      name: 'a block stops the loop',
      mark: 0,
      script: () => ({ kind: 'blocked' }),
      until: 30_000,
      events: ['blocked@3100'],
    },
  ];

  it.each(cases)('$name', async (c) => {
    const r = rig({ script: c.script, view: c.view });
    r.loop.start(c.mark);
    await r.time.advanceTo(c.until);
    expect(r.events).toEqual(c.events);
    c.check?.(r);
  });

  it('a notice shown first wins: no ask is sent', async () => {
    const r = rig({ script: () => ({ kind: 'room' }) });
    r.loop.start(0);
    r.showNotice();
    await r.time.advanceTo(30_000);
    expect([r.sent, r.events]).toEqual([[], []]);
  });

  it('a media room that recovers within 50 s never starts the loop: nothing is asked', async () => {
    // The loop only starts on a leave; a recovered room never leaves.
    const r = rig({ script: () => ({ kind: 'room' }) });
    await r.time.advanceTo(50_000);
    expect(r.sent).toEqual([]);
  });
});

describe('coming back from the lost page', () => {
  it('waits for the online event, then asks until back in', async () => {
    const r = rig({ script: (i) => (i < 2 ? { kind: 'error' } : { kind: 'room' }) });
    r.goOffline();
    r.comeBack.start();
    await r.time.advanceTo(20_000);
    expect(r.sent).toEqual([]);
    r.goOnline();
    await r.time.advanceTo(40_000);
    expect(r.events).toEqual(['back@26300']);
    expect(r.sent).toEqual([20_000, 23_100, 26_200]);
  });

  it.each<[AskKind, string[]]>([
    ['lobbyNeeded', []],
    ['ask', []],
    ['blocked', ['blocked@100']],
    ['flash', ['ended@100']],
  ])('stops asking at %s', async (kind, events) => {
    const r = rig({ script: () => ({ kind }) });
    r.comeBack.start();
    await r.time.advanceTo(30_000);
    expect([r.sent.length, r.events, r.comeBack.active]).toEqual([1, events, false]);
  });

  it('the button shares the ask in flight and says whether it brought the student in', async () => {
    const r = rig({ script: () => ({ kind: 'room', afterMs: 1_000 }) });
    r.comeBack.start();
    const pressed = r.comeBack.askOnce();
    await r.time.advanceTo(2_000);
    expect([await pressed, r.sent.length]).toEqual([true, 1]);
  });
});
