import { describe, expect, it } from 'vitest';
import {
  canGoOn,
  codeStateOf,
  dropFailedLookup,
  needsLookup,
  normalizeCode,
  retryOnBlur,
  type CodeLookup,
} from './school-code';

describe('school code form', () => {
  it.each<[string, string, 'idle' | 'bad']>([
    ['  HoaSen ', 'hoasen', 'idle'],
    ['a', 'a', 'idle'],
    ['7', '7', 'idle'],
    ['thcs-le-loi', 'thcs-le-loi', 'idle'],
    ['-hoasen', '-hoasen', 'bad'],
    ['hoasen-', 'hoasen-', 'bad'],
    ['hoa sen', 'hoa sen', 'bad'],
    ['hoà', 'hoà', 'bad'],
    ['hoa_sen', 'hoa_sen', 'bad'],
    ['a'.repeat(63), 'a'.repeat(63), 'idle'],
    ['a'.repeat(64), 'a'.repeat(64), 'bad'],
  ])('%j normalises to %j and is %s before any lookup', (raw, code, state) => {
    expect(normalizeCode(raw)).toBe(code);
    expect(codeStateOf(code, null, false)).toBe(state);
    expect(needsLookup(code, null)).toBe(state === 'idle');
  });
});

describe('lookup results', () => {
  const found: CodeLookup = { code: 'hoasen', kind: 'found', name: 'Hoa Sen', logo: null };
  const missing: CodeLookup = { code: 'hoasen', kind: 'missing' };
  const offline: CodeLookup = { code: 'hoasen', kind: 'offline' };
  const broken: CodeLookup = { code: 'hoasen', kind: 'serverError' };

  it.each<[string, CodeLookup | null, boolean, string, boolean]>([
    ['empty', null, false, 'idle', false],
    ['sending', null, true, 'sending', false],
    ['found', found, false, 'ok', true],
    ['missing', missing, false, 'bad', false],
    ['offline', offline, false, 'offline', true],
    ['server fault', broken, false, 'serverError', true],
  ])('%s', (_what, lookup, sending, state, next) => {
    const code = _what === 'empty' ? '' : 'hoasen';
    expect(codeStateOf(code, lookup, sending)).toBe(state);
    expect(canGoOn(codeStateOf(code, lookup, sending))).toBe(next);
  });

  it('a result for another code says nothing about the typed one', () => {
    expect(codeStateOf('hoasenx', found, false)).toBe('idle');
    expect(needsLookup('hoasenx', found)).toBe(true);
  });

  it('a failure is looked up again only once marked for retry, or once dropped', () => {
    expect(needsLookup('hoasen', offline)).toBe(false);
    const marked = retryOnBlur(offline);
    expect(marked).toEqual({ ...offline, retry: true });
    expect(codeStateOf('hoasen', marked, false)).toBe('offline');
    expect(needsLookup('hoasen', marked)).toBe(true);
    expect(dropFailedLookup(broken)).toBeNull();
    expect(dropFailedLookup(found)).toBe(found);
    expect(dropFailedLookup(missing)).toBe(missing);
  });

  it('leaving the field drops an unsure miss but keeps a found school', () => {
    expect(retryOnBlur(missing)).toBeNull();
    expect(retryOnBlur(found)).toBe(found);
    expect(needsLookup('hoasen', found)).toBe(false);
  });
});
