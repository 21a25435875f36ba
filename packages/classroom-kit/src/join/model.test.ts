import { describe, expect, it } from 'vitest';
import {
  enteringState,
  isJoinToken,
  joinAppLink,
  joinFailureOf,
  joinRoleOfToken,
  joinSignedOutOf,
  joinTargetOf,
  minutesUntil,
  parseJoinLink,
} from './model';

const TOKEN = 's_Abc-123456789xyz';

describe('parseJoinLink', () => {
  it.each<[string, unknown, string | null]>([
    ['the shell link', `moravine://j/${TOKEN}`, TOKEN],
    ['a final slash and surrounding blanks', `  moravine://j/${TOKEN}/  `, TOKEN],
    ['the staff scheme', `moravine-teacher://j/${TOKEN}`, TOKEN],
    ['a web address', `https://hoasen.example.vn/j/${TOKEN}`, TOKEN],
    ['a plain http address', `http://localhost:5276/j/${TOKEN}`, TOKEN],
    ['an escaped token', `moravine://j/${TOKEN.replace('_', '%5F')}`, TOKEN],
    ['a 128-character token', `moravine://j/${'a'.repeat(128)}`, 'a'.repeat(128)],
    ['a 15-character token', 'moravine://j/s12345678901234', null],
    ['a 129-character token', `moravine://j/${'a'.repeat(129)}`, null],
    ['a token holding a dot', 'moravine://j/s1234567890.12345', null],
    ['an escape that decodes to a slash', `moravine://j/${TOKEN}%2Fmore`, null],
    ['an undecodable escape', `moravine://j/${TOKEN}%E2`, null],
    ['an extra path segment', `moravine://j/${TOKEN}/more`, null],
    ['the j host without a token', 'moravine://j', null],
    ['a subject link', 'moravine://hoasen/edu/l/toan-3a', null],
    ['a web address elsewhere than /j/', `https://hoasen.example.vn/x/${TOKEN}`, null],
    ['another scheme', `ftp://host/j/${TOKEN}`, null],
    ['not a URL', 'j/' + TOKEN, null],
    ['not a string', 42, null],
  ])('%s', (_what, raw, token) => {
    expect(parseJoinLink(raw)).toBe(token);
  });
});

describe('join token and ended reason', () => {
  it.each<[unknown, boolean]>([
    ['a'.repeat(16), true],
    ['t-_9'.repeat(4), true],
    ['a'.repeat(15), false],
    ['đ'.repeat(16), false],
    [null, false],
  ])('isJoinToken(%j) is %s', (raw, ok) => expect(isJoinToken(raw)).toBe(ok));

  it.each<[unknown, string | null]>([
    ['SESSION_ENDED', 'SESSION_ENDED'],
    ['session_cancelled', 'SESSION_CANCELLED'],
    ['Session_Ended', 'SESSION_ENDED'],
    ['EXPIRED', null],
    ['', null],
    [undefined, null],
  ])('joinSignedOutOf(%j) is %j', (raw, r) => expect(joinSignedOutOf(raw)).toBe(r));
});

describe('token roles and the application link', () => {
  it.each<[string, string | null, string]>([
    ['s_Abc-123456789xyz', 'STUDENT', 'moravine://j/s_Abc-123456789xyz'],
    ['t_Abc-123456789xyz', 'TEACHER', 'moravine-teacher://j/t_Abc-123456789xyz'],
    ['a_Abc-123456789xyz', 'ASSISTANT', 'moravine-teacher://j/a_Abc-123456789xyz'],
    ['S_Abc-123456789xyz', null, 'moravine://j/S_Abc-123456789xyz'],
    ['x_Abc-123456789xyz', null, 'moravine://j/x_Abc-123456789xyz'],
  ])('%s is %s', (token, role, link) => {
    expect(joinRoleOfToken(token)).toBe(role);
    expect(joinAppLink(token, joinRoleOfToken(token))).toBe(link);
  });

  it('the entering state knows only the role', () => {
    expect(enteringState('t_Abc-123456789xyz')).toEqual({
      kind: 'entering',
      role: 'TEACHER',
      target: null,
      viewer: null,
      destination: null,
      replacedFullName: null,
    });
  });
});

describe('joinFailureOf', () => {
  it.each<[Parameters<typeof joinFailureOf>, string]>([
    [['network', 'LINK_EXPIRED', null], 'NETWORK'],
    [['graphql', 'LINK_EXPIRED', 'FORBIDDEN'], 'LINK_EXPIRED'],
    [['graphql', 'LINK_NOT_YET_VALID', 'FORBIDDEN'], 'LINK_NOT_YET_VALID'],
    [['graphql', 'LINK_REVOKED', 'FORBIDDEN'], 'LINK_REVOKED'],
    [['graphql', 'ACCOUNT_LOCKED', 'FORBIDDEN'], 'ACCOUNT_LOCKED'],
    [['graphql', 'LINK_INVALID', 'FORBIDDEN'], 'LINK_INVALID'],
    [['graphql', 'RATE_LIMITED', 'BAD_REQUEST'], 'RATE_LIMITED'],
    [['graphql', null, 'RATE_LIMITED'], 'RATE_LIMITED'],
    [['graphql', 'SOMETHING_NEW', 'NOT_FOUND'], 'LINK_INVALID'],
    [['graphql', null, 'FORBIDDEN'], 'SERVER'],
    [['graphql', 'link_expired', 'FORBIDDEN'], 'SERVER'],
    [['server', 'LINK_EXPIRED', null], 'LINK_EXPIRED'],
    [['server', null, null], 'SERVER'],
  ])('%j is %s', (args, failure) => expect(joinFailureOf(...args)).toBe(failure));
});

describe('joinTargetOf', () => {
  const whole = {
    role: 'STUDENT',
    title: 'Phép nhân',
    subjectName: 'Toán',
    className: '3A',
    schoolName: 'Hoa Sen',
    channelName: 'Học viện Sao Mai',
    startsAt: '2026-03-10T07:00:00.000Z',
    endsAt: '2026-03-10T07:40:00.000Z',
    opensAt: '2026-03-10T06:45:00.000Z',
    sessionId: 'ses-1',
  };
  const { sessionId: _, ...shown } = whole;

  it.each<[string, unknown, unknown]>([
    ['a whole target, without the extra fields', whole, shown],
    ['an unknown role as a student', { ...whole, role: 'PRINCIPAL' }, shown],
    ['a teacher', { ...whole, role: 'TEACHER' }, { ...shown, role: 'TEACHER' }],
    ['no channel', { ...whole, channelName: null }, { ...shown, channelName: null }],
    ['fields that are not text as empty', { ...whole, title: 5, schoolName: null }, { ...shown, title: '', schoolName: '' }],
    ['an empty subject name', { ...whole, subjectName: '' }, null],
    ['a start that does not parse', { ...whole, startsAt: 'sáng mai' }, null],
    ['no opening time', { ...whole, opensAt: undefined }, null],
    ['not an object', 'Toán', null],
    ['a list', [whole], null],
    ['nothing', undefined, null],
  ])('%s', (_what, raw, target) => expect(joinTargetOf(raw)).toEqual(target));
});

it.each<[string | number, number, number]>([
  ['2026-03-10T07:00:00Z', Date.parse('2026-03-10T06:00:00Z'), 60],
  ['2026-03-10T07:00:00Z', Date.parse('2026-03-10T06:59:59Z'), 1],
  ['2026-03-10T07:00:00Z', Date.parse('2026-03-10T07:00:00Z'), 0],
  ['2026-03-10T07:00:00Z', Date.parse('2026-03-10T08:00:00Z'), 0],
  [Date.parse('2026-03-10T07:00:00Z'), Date.parse('2026-03-10T06:30:30Z'), 30],
  ['không phải giờ', 0, 0],
])('minutesUntil(%j, %d) is %d', (time, now, minutes) => expect(minutesUntil(time, now)).toBe(minutes));
