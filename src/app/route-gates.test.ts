import { describe, expect, it } from 'vitest';
import {
  gateView,
  homeView,
  loggedOutPathOf,
  lostSessionSteps,
  sessionStateOf,
  type Gate,
  type GateView,
  type SessionRead,
  type SessionState,
} from './route-gates';

const me = { scopeSessionId: null };
const none = (signedOutReason: string | null = null) => ({ signedOutReason, me: null });

describe('sessionStateOf', () => {
  it.each<[string, SessionRead, SessionState]>([
    ['first read in flight', { loading: true }, 'loading'],
    ['reply with a student', { loading: false, data: { me } }, 'signed-in'],
    ['reply without one', { loading: false, data: none() }, 'none'],
    ['refetch over a student', { loading: true, data: { me } }, 'signed-in'],
    // A failure is never a sign-out, even with an old empty reply in hand.
    ['failed, no data', { loading: false, error: new Error('x') }, 'failed'],
    ['failed over an empty reply', { loading: false, error: new Error('x'), data: none() }, 'failed'],
    ['failed over a student', { loading: false, error: new Error('x'), data: { me } }, 'signed-in'],
    ['refetch over an empty reply', { loading: true, data: none() }, 'loading'],
  ])('%s', (_, read, state) => {
    expect(sessionStateOf(read)).toBe(state);
  });
});

describe('loggedOutPathOf', () => {
  it.each<[string | null, boolean, string]>([
    [null, false, '/dang-nhap'],
    ['EXPIRED', false, '/dang-nhap'],
    ['SESSION_ENDED', false, '/j'],
    ['session_cancelled', false, '/j'],
    ['LINK_SWITCH', false, '/dang-nhap'],
    [null, true, '/j'],
  ])('reason %s, ended mark %s → %s', (reason, ended, path) => {
    expect(loggedOutPathOf(none(reason), ended)).toBe(path);
  });
});

describe('gateView', () => {
  const rows: [Gate, SessionState, GateView][] = [
    ['signed-in', 'loading', { show: 'boot' }],
    ['signed-in', 'failed', { show: 'error' }],
    ['signed-in', 'none', { redirect: '/j' }],
    ['signed-in', 'signed-in', { show: 'screen' }],
    ['session', 'loading', { show: 'boot' }],
    ['session', 'none', { redirect: '/j' }],
    ['session', 'signed-in', { show: 'screen' }],
    ['login', 'signed-in', { redirect: '/' }],
    ['login', 'none', { show: 'screen' }],
    ['login', 'failed', { show: 'error' }],
    ['none', 'loading', { show: 'screen' }],
    ['none', 'none', { show: 'screen' }],
  ];
  it.each(rows)('%s gate, %s → %o', (gate, state, view) => {
    expect(gateView({ gate, state, loggedOut: '/j' })).toEqual(view);
  });
});

describe('homeView', () => {
  it.each([
    ['school account', { scopeSessionId: null }, null, { show: 'my-day' }],
    ['link session', { scopeSessionId: 's1' }, null, { show: 'link-home' }],
    ['return address first', { scopeSessionId: 's1' }, '/lop/7', { redirect: '/lop/7' }],
    ['home as return address is no detour', { scopeSessionId: null }, '/', { show: 'my-day' }],
  ])('%s', (_, m, back, view) => {
    expect(homeView(m, back)).toEqual(view);
  });
});

describe('lostSessionSteps', () => {
  it.each([
    ['expired token', none(), false, true, null, { markEnded: null, deleteToken: true, storeReason: 'EXPIRED' }],
    ['never signed in', none(), false, false, null, { markEnded: null, deleteToken: false, storeReason: null }],
    ['reason kept', none('password_reset'), false, true, null, { markEnded: null, deleteToken: true, storeReason: 'PASSWORD_RESET' }],
    ['earlier reason wins', none('LOCKED'), false, true, 'EXPIRED', { markEnded: null, deleteToken: true, storeReason: null }],
    ['own sign-out tells nothing', none('LOGOUT'), false, true, null, { markEnded: null, deleteToken: true, storeReason: null }],
    ['unknown reason is expired', none('WHATEVER'), false, false, null, { markEnded: null, deleteToken: false, storeReason: 'EXPIRED' }],
    ['lesson ended', none('SESSION_ENDED'), false, true, null, { markEnded: 'SESSION_ENDED', deleteToken: true, storeReason: null }],
    ['cancelled, mark already there', none('Session_Cancelled'), true, false, null, { markEnded: null, deleteToken: false, storeReason: null }],
  ] as const)('%s', (_, reply, joinHasEnded, tokenHeld, storedReason, steps) => {
    expect(lostSessionSteps({ reply, joinHasEnded, tokenHeld, storedReason })).toEqual(steps);
  });
});
