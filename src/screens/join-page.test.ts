import { describe, expect, it, vi } from 'vitest';
import { CombinedGraphQLErrors, ServerError } from '@apollo/client/errors';
import type { JoinState } from '@moravine/classroom-kit/join/model';
import type { JoinTargetFieldsFragment } from '../api';
import { NetworkFailure } from '../lib/errors';
import { REPLACED_NOTE_MS, redeemJoin, runJoinPage, stateFromError, type JoinPageDeps, type RedeemAnswer } from './join-page';

const STUDENT = 's_Abc-123456789xyz';
const apiTarget: JoinTargetFieldsFragment = {
  sessionId: 'ses-toan-12',
  subjectId: 'sub-toan-3a',
  role: 'STUDENT',
  title: 'Phép nhân',
  subjectName: 'Toán',
  className: '3A',
  schoolName: 'Hoa Sen',
  channelName: null,
  startsAt: '2026-03-10T07:00:00.000Z',
  endsAt: '2026-03-10T07:40:00.000Z',
  opensAt: '2026-03-10T06:45:00.000Z',
  validFrom: '2026-03-10T06:00:00.000Z',
  validUntil: '2026-03-10T09:00:00.000Z',
};
const { sessionId: _s, subjectId: _u, validFrom: _f, validUntil: _v, ...target } = apiTarget;
const answer = (more: Partial<RedeemAnswer> = {}): RedeemAnswer => ({
  destination: 'LOBBY',
  replacedFullName: null,
  sessionToken: 'tok-new',
  target: apiTarget,
  viewer: { fullName: 'Trần Thị Bình' },
  ...more,
});

const gqlError = (extensions: Record<string, unknown>) => new CombinedGraphQLErrors({ errors: [{ message: 'không', extensions }] });

/** Deps that record what the page did, in order. */
function rig(over: Partial<JoinPageDeps> = {}) {
  const log: string[] = [];
  const shown: JoinState[] = [];
  let appDone: ((opened: boolean) => void) | null = null;
  const d: JoinPageDeps = {
    appAllowed: () => false,
    markAppTried: () => void log.push('markAppTried'),
    linkStatus: async () => (log.push('status'), 'OK'),
    tryApp: (_t, _r, done) => {
      log.push('tryApp');
      appDone = done;
    },
    redeem: async () => (log.push('redeem'), answer()),
    signIn: async (token) => void log.push(`signIn ${token}`),
    enter: (e) => void log.push(`enter ${e.subjectId}`),
    wait: async (ms) => void log.push(`wait ${ms}`),
    ...over,
  };
  const show = (s: JoinState) => void shown.push(s);
  return { d, log, shown, show, openApp: (opened: boolean) => appDone?.(opened) };
}

const live = () => true;
const INVALID = { kind: 'failure', failure: 'LINK_INVALID', target: null, validFrom: null };

describe('the join page', () => {
  it.each(['t_Abc-123456789xyz', 'a_Abc-123456789xyz'])('a staff token %s is refused without asking anyone', async (token) => {
    const r = rig({ appAllowed: () => true });
    await runJoinPage(token, r.d, r.show, live);
    expect(r.log).toEqual([]);
    expect(r.shown).toEqual([INVALID]);
  });

  it('in the shell: redeem, sign in, say who, then the device check at once', async () => {
    const r = rig();
    await runJoinPage(STUDENT, r.d, r.show, live);
    expect(r.log).toEqual(['redeem', 'signIn tok-new', 'enter sub-toan-3a']);
    expect(r.shown).toEqual([
      { kind: 'entering', role: 'STUDENT', target, viewer: 'Trần Thị Bình', destination: 'LOBBY', replacedFullName: null },
    ]);
  });

  it('another account replaced: its name stays for the note’s time before moving on', async () => {
    const r = rig({ redeem: async () => answer({ replacedFullName: 'Nguyễn Văn An' }) });
    await runJoinPage(STUDENT, r.d, r.show, live);
    expect(r.log).toEqual(['signIn tok-new', `wait ${REPLACED_NOTE_MS}`, 'enter sub-toan-3a']);
    expect(r.shown[0]).toMatchObject({ kind: 'entering', replacedFullName: 'Nguyễn Văn An' });
  });

  it.each<[string, RedeemAnswer | null, JoinState['kind'], string]>([
    ['a preparation destination', answer({ destination: 'PREP' }), 'failure', 'LINK_INVALID'],
    ['a class destination', answer({ destination: 'CLASS' }), 'failure', 'LINK_INVALID'],
    ['no answer', null, 'failure', 'SERVER'],
    ['an answer without a session token', answer({ sessionToken: null }), 'failure', 'SERVER'],
  ])('%s stores nothing and shows %s %s', async (_what, a, kind, failure) => {
    const r = rig({ redeem: async () => a });
    await runJoinPage(STUDENT, r.d, r.show, live);
    expect(r.log).toEqual([]);
    expect(r.shown).toEqual([{ kind, failure, target: null, validFrom: null }]);
  });

  it('a token the keychain refuses is a server failure, never a move on', async () => {
    const r = rig({
      signIn: async () => {
        throw new Error('keychain locked');
      },
    });
    await runJoinPage(STUDENT, r.d, r.show, live);
    expect(r.log).toEqual(['redeem']);
    expect(r.shown).toEqual([{ kind: 'failure', failure: 'SERVER', target: null, validFrom: null }]);
  });

  it('answers that arrive after the page has gone are dropped', async () => {
    let alive = true;
    const r = rig({
      redeem: async () => {
        alive = false;
        return answer();
      },
    });
    await runJoinPage(STUDENT, r.d, r.show, () => alive);
    expect(r.log).toEqual([]);
    expect(r.shown).toEqual([]);
  });

  it('a retry redeems again after a machine-side failure', async () => {
    let fail = true;
    const r = rig({
      redeem: async () => {
        if (fail) throw new NetworkFailure(new TypeError('Failed to fetch'));
        return answer();
      },
    });
    await runJoinPage(STUDENT, r.d, r.show, live);
    fail = false;
    await redeemJoin(STUDENT, r.d, r.show, live);
    expect(r.shown.map((s) => (s.kind === 'failure' ? s.failure : s.kind))).toEqual(['NETWORK', 'entering']);
    expect(r.log).toEqual(['signIn tok-new', 'enter sub-toan-3a']);
  });
});

describe('the web edition tries the application first', () => {
  it('a live link: marks the try, asks its state, launches; opened shows so and redeems nothing', async () => {
    const r = rig({ appAllowed: () => true });
    await runJoinPage(STUDENT, r.d, r.show, live);
    r.openApp(true);
    expect(r.log).toEqual(['markAppTried', 'status', 'tryApp']);
    expect(r.shown).toEqual([{ kind: 'appOpened', role: 'STUDENT' }]);
  });

  it('the application did not open: redeem', async () => {
    const r = rig({ appAllowed: () => true });
    await runJoinPage(STUDENT, r.d, r.show, live);
    r.openApp(false);
    await vi.waitFor(() => expect(r.log).toEqual(['markAppTried', 'status', 'tryApp', 'redeem', 'signIn tok-new', 'enter sub-toan-3a']));
  });

  it.each<[string, () => Promise<string>, string[]]>([
    ['a dead link is redeemed at once for its precise failure', async () => 'ENDED', ['markAppTried', 'redeem']],
    [
      'a failed status read is no reason to skip the application',
      async () => {
        throw new Error('offline');
      },
      ['markAppTried', 'tryApp'],
    ],
  ])('%s', async (_what, linkStatus, steps) => {
    const r = rig({ appAllowed: () => true, linkStatus, signIn: async () => {}, enter: () => {} });
    await runJoinPage(STUDENT, r.d, r.show, live);
    expect(r.log).toEqual(steps);
  });

  it('a late answer of the application is dropped once the page has gone', async () => {
    let alive = true;
    const r = rig({ appAllowed: () => true });
    await runJoinPage(STUDENT, r.d, r.show, () => alive);
    alive = false;
    r.openApp(false);
    await new Promise((ok) => setTimeout(ok, 10));
    expect(r.log).toEqual(['markAppTried', 'status', 'tryApp']);
    expect(r.shown).toEqual([]);
  });
});

describe('stateFromError', () => {
  const wire = { ...apiTarget, role: 'STUDENT' };
  it.each<[string, unknown, JoinState]>([
    ['a failed fetch', new NetworkFailure(new TypeError('Failed to fetch')), { kind: 'failure', failure: 'NETWORK', target: null, validFrom: null }],
    [
      'an HTTP 500',
      new ServerError('bad', { response: new Response('', { status: 500 }), bodyText: '' }),
      { kind: 'failure', failure: 'SERVER', target: null, validFrom: null },
    ],
    [
      'an ended link, with its lesson',
      gqlError({ code: 'FORBIDDEN', reason: 'LINK_EXPIRED', target: wire }),
      { kind: 'failure', failure: 'LINK_EXPIRED', target, validFrom: null },
    ],
    [
      'a link not open yet, with its opening',
      gqlError({ code: 'FORBIDDEN', reason: 'LINK_NOT_YET_VALID', target: wire, validFrom: '2026-03-10T06:30:00.000Z' }),
      { kind: 'failure', failure: 'LINK_NOT_YET_VALID', target, validFrom: '2026-03-10T06:30:00.000Z' },
    ],
    [
      'an invalid link never shows a lesson, even one sent along',
      gqlError({ code: 'NOT_FOUND', reason: 'LINK_INVALID', target: wire, validFrom: 5 }),
      { kind: 'failure', failure: 'LINK_INVALID', target: null, validFrom: null },
    ],
    ['a rate limit by its code alone', gqlError({ code: 'RATE_LIMITED' }), { kind: 'failure', failure: 'RATE_LIMITED', target: null, validFrom: null }],
    [
      'a lesson too thin to show is dropped',
      gqlError({ code: 'FORBIDDEN', reason: 'LINK_REVOKED', target: { ...wire, subjectName: '' } }),
      { kind: 'failure', failure: 'LINK_REVOKED', target: null, validFrom: null },
    ],
    ['a fault in our own code', new TypeError('x is undefined'), { kind: 'failure', failure: 'SERVER', target: null, validFrom: null }],
  ])('%s', (_what, e, state) => expect(stateFromError(e)).toEqual(state));
});
