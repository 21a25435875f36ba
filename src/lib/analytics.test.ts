// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { BUILD_MEASUREMENT_ID, gtagScriptUrl, installAnalytics, measurementIdOf } from './analytics';

function freshDocument(): Document {
  return document.implementation.createHTMLDocument('t');
}

type TagWindow = Window & { dataLayer?: unknown[]; gtag?: unknown };

// A document made by createHTMLDocument has no window; lend it one whose tag
// slots start empty, as a fresh page's would.
function pageWith(doc: Document, win: Partial<TagWindow> = {}): Document {
  Object.defineProperty(doc, 'defaultView', { value: win, configurable: true });
  return doc;
}

describe('measurementIdOf', () => {
  it.each<[string, unknown, string | null]>([
    ['valid', 'G-ABCD1234', 'G-ABCD1234'],
    ['lower case with blanks', '  g-abcd1234 \n', 'G-ABCD1234'],
    ['four characters', 'G-ABCD', 'G-ABCD'],
    ['sixteen characters', `G-${'A'.repeat(16)}`, `G-${'A'.repeat(16)}`],
    ['three characters', 'G-ABC', null],
    ['seventeen characters', `G-${'A'.repeat(17)}`, null],
    ['other prefix', 'UA-12345678', null],
    ['no prefix', 'ABCD1234', null],
    ['inner blank', 'G-AB CD', null],
    ['markup', 'G-ABCD"><script>', null],
    ['empty', '', null],
    ['not set', undefined, null],
    ['not text', 1234, null],
  ])('%s', (_name, raw, want) => {
    expect(measurementIdOf(raw)).toBe(want);
  });
});

describe('installAnalytics', () => {
  it('loads nothing in builds made here, which carry no id', () => {
    expect(measurementIdOf(BUILD_MEASUREMENT_ID)).toBeNull();
    const win: Partial<TagWindow> = {};
    const doc = pageWith(freshDocument(), win);
    expect(installAnalytics(BUILD_MEASUREMENT_ID, doc)).toBe(false);
    expect(doc.querySelectorAll('script')).toHaveLength(0);
    expect(win).toEqual({});
  });

  it.each(['G-ABC', 'UA-12345678', ''])('loads nothing for the invalid id %j', (raw) => {
    const win: Partial<TagWindow> = {};
    const doc = pageWith(freshDocument(), win);
    expect(installAnalytics(raw, doc)).toBe(false);
    expect(doc.querySelectorAll('script')).toHaveLength(0);
    expect(win).toEqual({});
  });

  it('installs the tag with signals off and an async script carrying the id', () => {
    const win: Partial<TagWindow> = {};
    const doc = pageWith(freshDocument(), win);
    expect(installAnalytics(' g-abcd1234 ', doc)).toBe(true);

    expect(typeof win.gtag).toBe('function');
    const calls = win.dataLayer!.map((entry) => Array.from(entry as ArrayLike<unknown>));
    expect(calls).toHaveLength(2);
    expect(calls[0]![0]).toBe('js');
    expect(calls[0]![1]).toBeInstanceOf(Date);
    expect(calls[1]).toEqual([
      'config',
      'G-ABCD1234',
      { allow_google_signals: false, allow_ad_personalization_signals: false },
    ]);
    // The tag script reads arguments objects, not arrays.
    expect(Array.isArray(win.dataLayer![0])).toBe(false);

    const scripts = doc.head.querySelectorAll('script');
    expect(scripts).toHaveLength(1);
    const script = scripts[0]!;
    expect(script.async).toBe(true);
    expect(script.getAttribute('src')).toBe('https://www.googletagmanager.com/gtag/js?id=G-ABCD1234');
    expect(script.textContent).toBe('');
  });

  it('keeps an existing data layer and appends to it', () => {
    const earlier = ['earlier'];
    const win: Partial<TagWindow> = { dataLayer: earlier };
    const doc = pageWith(freshDocument(), win);
    expect(installAnalytics('G-ABCD1234', doc)).toBe(true);
    expect(win.dataLayer).toBe(earlier);
    expect(earlier).toHaveLength(3);
    expect(earlier[0]).toBe('earlier');
  });

  it('leaves a page that already has a tag function alone', () => {
    const gtag = () => {};
    const win: Partial<TagWindow> = { gtag };
    const doc = pageWith(freshDocument(), win);
    expect(installAnalytics('G-ABCD1234', doc)).toBe(false);
    expect(win.gtag).toBe(gtag);
    expect(win.dataLayer).toBeUndefined();
    expect(doc.querySelectorAll('script')).toHaveLength(0);
  });

  it('installs once when called twice', () => {
    const doc = pageWith(freshDocument(), {});
    expect(installAnalytics('G-ABCD1234', doc)).toBe(true);
    expect(installAnalytics('G-ABCD1234', doc)).toBe(false);
    expect(doc.querySelectorAll('script')).toHaveLength(1);
  });

  it('loads nothing for a document without a window', () => {
    const doc = pageWith(freshDocument(), null as unknown as Partial<TagWindow>);
    expect(installAnalytics('G-ABCD1234', doc)).toBe(false);
    expect(doc.querySelectorAll('script')).toHaveLength(0);
  });
});

describe('gtagScriptUrl', () => {
  it('puts the id in the query key and keeps the configured host', () => {
    expect(gtagScriptUrl('G-ABCD1234', 'https://tags.example.test')).toBe('https://tags.example.test/gtag/js?id=G-ABCD1234');
  });
});
