import { describe, expect, it } from 'vitest';
import {
  appLinkFor,
  buildDeepLink,
  deepLinkBlockedAt,
  linkTarget,
  parseDeepLink,
  type SubjectDeepLink,
} from './deep-link';

const code63 = 'a'.repeat(63);
const slug128 = 's'.repeat(128);

describe('parseDeepLink', () => {
  const accepted: Array<[string, unknown, SubjectDeepLink]> = [
    ['plain', 'moravine://truong-a/edu/l/toan-6a', { schoolCode: 'truong-a', slug: 'toan-6a' }],
    ['final slash', 'moravine://truong-a/edu/l/toan-6a/', { schoolCode: 'truong-a', slug: 'toan-6a' }],
    ['surrounding blanks', '  moravine://truong-a/edu/l/toan\n', { schoolCode: 'truong-a', slug: 'toan' }],
    ['upper-case code and slug', 'moravine://TRUONG-A/edu/l/Toan-6A', { schoolCode: 'truong-a', slug: 'toan-6a' }],
    ['upper-case scheme', 'MORAVINE://truong-a/edu/l/toan', { schoolCode: 'truong-a', slug: 'toan' }],
    ['escaped host', 'moravine://%54ruong%2Da/edu/l/toan', { schoolCode: 'truong-a', slug: 'toan' }],
    ['escaped slug', 'moravine://truong-a/edu/l/%54oan%2d6a', { schoolCode: 'truong-a', slug: 'toan-6a' }],
    // Lower-casing after decoding: the Kelvin sign lower-cases to an ASCII "k".
    ['decoded then lower-cased', 'moravine://%E2%84%AAy/edu/l/toan', { schoolCode: 'ky', slug: 'toan' }],
    ['query and fragment ignored', 'moravine://truong-a/edu/l/toan?x=1#y', { schoolCode: 'truong-a', slug: 'toan' }],
    ['one-character code and slug', 'moravine://a/edu/l/1', { schoolCode: 'a', slug: '1' }],
    ['63-character code', `moravine://${code63}/edu/l/toan`, { schoolCode: code63, slug: 'toan' }],
    ['128-character slug', `moravine://a/edu/l/${slug128}`, { schoolCode: 'a', slug: slug128 }],
    ['slug ending with a hyphen', 'moravine://a/edu/l/toan-', { schoolCode: 'a', slug: 'toan-' }],
  ];
  it.each(accepted)('accepts: %s', (_name, raw, link) => {
    expect(parseDeepLink(raw)).toEqual(link);
  });

  const rejected: Array<[string, unknown]> = [
    ['64-character code', `moravine://${'a'.repeat(64)}/edu/l/toan`],
    ['129-character slug', `moravine://a/edu/l/${'s'.repeat(129)}`],
    ['code ending with a hyphen', 'moravine://truong-/edu/l/toan'],
    ['code starting with a hyphen', 'moravine://-truong/edu/l/toan'],
    ['slug starting with a hyphen', 'moravine://a/edu/l/-toan'],
    ['extra path segment', 'moravine://a/edu/l/toan/6a'],
    ['two final slashes', 'moravine://a/edu/l/toan//'],
    ['no slug', 'moravine://a/edu/l/'],
    ['other path', 'moravine://a/edu/x/toan'],
    ['path in upper case', 'moravine://a/EDU/L/toan'],
    ['empty host', 'moravine:///edu/l/toan'],
    ['no host', 'moravine:edu/l/toan'],
    ['port', 'moravine://a:80/edu/l/toan'],
    ['escaped slash in the slug', 'moravine://a/edu/l/to%2Fan'],
    ['escaped dot in the code', 'moravine://a%2Eb/edu/l/toan'],
    ['non-ASCII slug', 'moravine://a/edu/l/to%C3%A1n'],
    ['malformed escape in the host', 'moravine://a%zz/edu/l/toan'],
    ['cut escape in the slug', 'moravine://a/edu/l/toan%E2%84'],
    ['lone percent in the slug', 'moravine://a/edu/l/toan%'],
    ['other scheme', 'https://truong-a/edu/l/toan'],
    ['scheme with a suffix', 'moravinex://truong-a/edu/l/toan'],
    ['join link', 'moravine://j/abc'],
    ['not a URL', 'toan-6a'],
    ['empty', ''],
    ['not text', 42],
    ['null', null],
  ];
  it.each(rejected)('rejects: %s', (_name, raw) => {
    expect(parseDeepLink(raw)).toBeNull();
  });
});

describe('buildDeepLink', () => {
  it('writes the subject link', () => {
    expect(buildDeepLink('truong-a', 'toan-6a')).toBe('moravine://truong-a/edu/l/toan-6a');
  });

  it.each([
    ['truong-a', 'toan-6a', 'truong-a', 'toan-6a'],
    [code63, slug128, code63, slug128],
    ['TRUONG-A', 'Toan', 'truong-a', 'toan'],
  ])('round-trips %s / %s through the parser', (code, slug, wantCode, wantSlug) => {
    expect(parseDeepLink(buildDeepLink(code, slug))).toEqual({ schoolCode: wantCode, slug: wantSlug });
  });

  it('escapes what would change the link shape, so the parser rejects it', () => {
    const link = buildDeepLink('a', 'toan/6a?x#y');
    expect(link).toBe('moravine://a/edu/l/toan%2F6a%3Fx%23y');
    expect(parseDeepLink(link)).toBeNull();
    expect(parseDeepLink(buildDeepLink('a/edu/l/b', 'toan'))).toBeNull();
  });
});

describe('appLinkFor', () => {
  it.each<[string, string | null | undefined, string | null | undefined, string | null]>([
    ['subject return address', '/l/toan-6a', 'truong-a', 'moravine://truong-a/edu/l/toan-6a'],
    ['escaped segment is decoded once', '/l/toan%2D6a', 'truong-a', 'moravine://truong-a/edu/l/toan-6a'],
    ['no school code', '/l/toan', '', null],
    ['null school code', '/l/toan', null, null],
    ['no return address', null, 'truong-a', null],
    ['other route', '/lop/toan', 'truong-a', null],
    ['empty segment', '/l/', 'truong-a', null],
    ['final slash', '/l/toan/', 'truong-a', null],
    ['extra segment', '/l/toan/6a', 'truong-a', null],
    ['with a query', '/l/toan?x=1', 'truong-a', null],
    ['not at the root', '/x/l/toan', 'truong-a', null],
    ['malformed escape', '/l/toan%zz', 'truong-a', null],
  ])('%s', (_name, address, code, want) => {
    expect(appLinkFor(address, code)).toBe(want);
  });

  it('gives a link the parser reads back', () => {
    expect(parseDeepLink(appLinkFor('/l/Toan-6A', 'Truong-A'))).toEqual({ schoolCode: 'truong-a', slug: 'toan-6a' });
  });
});

describe('linkTarget', () => {
  it.each<[string, string, string, ReturnType<typeof linkTarget>]>([
    ['same school', 'truong-a', 'truong-a', { go: 'room', slug: 'toan' }],
    ['session code in upper case', 'truong-a', 'TRUONG-A', { go: 'room', slug: 'toan' }],
    ["session's own code as the fallback", 'Truong-A', 'Truong-A', { go: 'room', slug: 'toan' }],
    ['other school', 'truong-b', 'truong-a', { go: 'home' }],
    ['prefix of the session code', 'truong', 'truong-a', { go: 'home' }],
    ['session without a code', 'truong-a', '', { go: 'home' }],
  ])('%s', (_name, linkSchool, sessionSchool, want) => {
    expect(linkTarget({ schoolCode: linkSchool, slug: 'toan' }, sessionSchool)).toEqual(want);
  });
});

describe('deepLinkBlockedAt', () => {
  it.each<[string, boolean]>([
    ['/lop/abc', true],
    ['/lop/abc/', true],
    ['/lop/abc?tab=chat', true],
    ['/lop/abc/kiem-tra', false],
    ['/lop/abc/bang/b1', false],
    ['/lop/', false],
    ['/lop', false],
    ['/', false],
    ['/l/toan', false],
    ['/dang-nhap', false],
    ['/x/lop/abc', false],
  ])('%s → %s', (path, blocked) => {
    expect(deepLinkBlockedAt(path)).toBe(blocked);
  });
});
