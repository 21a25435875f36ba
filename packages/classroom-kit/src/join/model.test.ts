import { describe, expect, it } from 'vitest';
import { isJoinToken, joinSignedOutOf, parseJoinLink } from './model';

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
