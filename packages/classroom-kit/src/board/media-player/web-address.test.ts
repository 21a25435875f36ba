import { describe, expect, it } from 'vitest';
import { hostOf, webFrameAddress } from './web-address';

const policy = {
  ownOrigins: ['http://127.0.0.1:47872', 'http://localhost:47872', 'https://hoc.moravine.vn'],
  ownSchemes: ['weft:', 'moravine:'],
  trustedPageOrigins: ['http://127.0.0.1:9000'],
};

describe('the web pages a lesson may frame', () => {
  it.each([
    ['a secure outside page', 'https://example.org/bai?x=1', 'https://example.org/bai?x=1'],
    ['a plain-http outside page', 'http://example.org/bai', null],
    ['the local asset server', 'http://127.0.0.1:47872/index.html', null],
    ['the local asset server by name', 'http://LOCALHOST:47872/', null],
    ['the application page itself', 'https://hoc.moravine.vn/lop/1', null],
    ['the app scheme', 'weft://localhost/index.html', null],
    ['the deep-link scheme', 'moravine://hoasen/mon/toan', null],
    ['a script address', 'javascript:alert(1)', null],
    ['a data page', 'data:text/html,<b>x</b>', null],
    ['an address with credentials', 'https://user:pw@example.org/', null],
    ['an address that does not parse', 'not a page', null],
    ['nothing', null, null],
    ['a test school origin allowed by name', 'http://127.0.0.1:9000/trang', 'http://127.0.0.1:9000/trang'],
  ])('%s', (_, address, want) => {
    expect(webFrameAddress(address, policy)).toBe(want);
  });

  it('an own origin stays refused even when listed as trusted', () => {
    expect(webFrameAddress('http://127.0.0.1:47872/', { ...policy, trustedPageOrigins: ['http://127.0.0.1:47872'] })).toBeNull();
  });

  it.each([
    ['https://www.example.org:8443/x', 'www.example.org'],
    ['nope', ''],
  ])('the host of %s', (address, want) => {
    expect(hostOf(address)).toBe(want);
  });
});
