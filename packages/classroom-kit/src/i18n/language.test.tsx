// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { createInstance, type i18n as I18n } from 'i18next';
import { StrictMode, type ReactNode } from 'react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { i18nOptions } from './options';
import { addReviewStrings, addRoomStrings } from './strings';
import { RoomLanguageProvider, RoomLanguageScope, useReviewT, useRoomLanguage, useRoomT, type RoomLanguage } from './language';
import { kitTables } from './tables';

function freshI18n(): I18n {
  const i18n = createInstance();
  void i18n.init({ ...i18nOptions, resources: {} });
  return i18n;
}

function Text({ k, count, id = 'text', ...rest }: { k: string; count?: number; id?: string; [v: string]: unknown }) {
  const t = useRoomT();
  return <span data-testid={id}>{t(k, { count, ...rest })}</span>;
}

function Lang({ id = 'lang' }: { id?: string }) {
  return <span data-testid={id}>{useRoomLanguage()}</span>;
}

let i18n: I18n;
const wrap = (node: ReactNode) => (
  <StrictMode>
    <I18nextProvider i18n={i18n}>{node}</I18nextProvider>
  </StrictMode>
);
const docLang = () => document.documentElement.getAttribute('lang');

beforeEach(() => {
  i18n = freshI18n();
  document.documentElement.setAttribute('lang', 'vi');
});
afterEach(cleanup);

describe('RoomLanguageProvider', () => {
  it('shows an English subject in English with lang en, and restores vi when it goes', () => {
    const { rerender } = render(wrap(<RoomLanguageProvider language="EN"><Text k="waitTitle" /></RoomLanguageProvider>));
    expect(screen.getByTestId('text').textContent).toBe('Wait for your teacher to let you in');
    expect(docLang()).toBe('en');
    rerender(wrap(<p>home</p>));
    expect(docLang()).toBe('vi');
  });

  it('follows a change of the subject language', () => {
    const at = (language: RoomLanguage) => wrap(<RoomLanguageProvider language={language}><Text k="leaveQ" /></RoomLanguageProvider>);
    const { rerender, unmount } = render(at('VI'));
    expect([docLang(), screen.getByTestId('text').textContent]).toEqual(['vi', 'Rời lớp?']);
    rerender(at('EN'));
    expect([docLang(), screen.getByTestId('text').textContent]).toEqual(['en', 'Leave class?']);
    unmount();
    expect(docLang()).toBe('vi');
  });

  it('lets the innermost of nested providers set lang, and unwinds as they go', () => {
    const tree = (inner: boolean, outer = true) =>
      wrap(
        outer ? (
          <RoomLanguageProvider language="EN">
            <Lang id="outer" />
            {inner && (
              <RoomLanguageProvider language="VI">
                <Lang id="inner" />
              </RoomLanguageProvider>
            )}
          </RoomLanguageProvider>
        ) : null,
      );
    const { rerender } = render(tree(true));
    expect(docLang()).toBe('vi');
    expect([screen.getByTestId('outer').textContent, screen.getByTestId('inner').textContent]).toEqual(['EN', 'VI']);
    rerender(tree(false));
    expect(docLang()).toBe('en');
    rerender(tree(true));
    expect(docLang()).toBe('vi');
    rerender(tree(false, false));
    expect(docLang()).toBe('vi');
  });

  it('keeps the later of two sibling screens when the earlier one goes first', () => {
    document.documentElement.setAttribute('lang', 'fr');
    const tree = (a: boolean, b: boolean) =>
      wrap(
        <>
          {a && <RoomLanguageProvider language="VI" />}
          {b && <RoomLanguageProvider language="EN" />}
        </>,
      );
    const { rerender } = render(tree(true, true));
    expect(docLang()).toBe('en');
    rerender(tree(false, true));
    expect(docLang()).toBe('en');
    rerender(tree(false, false));
    expect(docLang()).toBe('fr');
  });
});

describe('RoomLanguageScope', () => {
  it('switches the texts of one region and leaves lang alone', () => {
    render(
      wrap(
        <RoomLanguageProvider language="EN">
          <Text id="room" k="leaveQ" />
          <RoomLanguageScope language="VI">
            <Text id="preview" k="leaveQ" />
            <Lang />
          </RoomLanguageScope>
        </RoomLanguageProvider>,
      ),
    );
    expect(screen.getByTestId('room').textContent).toBe('Leave class?');
    expect(screen.getByTestId('preview').textContent).toBe('Rời lớp?');
    expect(screen.getByTestId('lang').textContent).toBe('VI');
    expect(docLang()).toBe('en');
  });
});

describe('useRoomT and useReviewT', () => {
  it('gives VI where no provider says otherwise', () => {
    render(wrap(<><Lang /><Text k="leaveQ" /></>));
    expect(screen.getByTestId('lang').textContent).toBe('VI');
    expect(screen.getByTestId('text').textContent).toBe('Rời lớp?');
  });

  it('falls back to the Vietnamese text of a key English lacks', () => {
    i18n.addResource('vi', 'room', 'onlyVi', 'Chỉ có tiếng Việt');
    render(wrap(<RoomLanguageProvider language="EN"><Text k="onlyVi" /></RoomLanguageProvider>));
    expect(screen.getByTestId('text').textContent).toBe('Chỉ có tiếng Việt');
  });

  it.each<[RoomLanguage, number, string]>([
    ['EN', 1, '1 result'],
    ['EN', 2, '2 results'],
    ['EN', 0, '0 results'],
    ['VI', 1, '1 kết quả'],
  ])('picks the plural form in %s for count %d', (language, count, text) => {
    render(wrap(<RoomLanguageProvider language={language}><Text k="cmdkCount" count={count} /></RoomLanguageProvider>));
    expect(screen.getByTestId('text').textContent).toBe(text);
  });

  it('leaves escaping to React: a name with markup shows as text', () => {
    const { container } = render(wrap(<Text k="welcome" name={'<b>An</b> & Bình'} />));
    expect(screen.getByTestId('text').textContent).toBe('Vào lớp thành công! Chào <b>An</b> & Bình');
    expect(container.querySelector('b')).toBeNull();
  });

  it('reads records and review in the subject language', () => {
    function Review() {
      const records = useReviewT('records');
      const review = useReviewT('review');
      return <span data-testid="text">{`${records('stars', { count: 1 })} · ${review('tabMine')}`}</span>;
    }
    render(wrap(<RoomLanguageProvider language="EN"><Review /></RoomLanguageProvider>));
    expect(screen.getByTestId('text').textContent).toBe('1 star · Your work');
  });

  it('works without any app start-up, on an instance of its own', () => {
    render(<RoomLanguageProvider language="EN"><Text k="leaveQ" /></RoomLanguageProvider>);
    expect(screen.getByTestId('text').textContent).toBe('Leave class?');
  });
});

describe('addRoomStrings and addReviewStrings', () => {
  it('register each table once, never replacing a text already there', () => {
    i18n.addResource('en', 'room', 'leaveQ', 'Off you go?');
    let added = 0;
    i18n.store.on('added', () => added++);
    addRoomStrings(i18n);
    addReviewStrings(i18n);
    const after = added;
    addRoomStrings(i18n);
    addReviewStrings(i18n);
    expect(added).toBe(after);
    expect(i18n.getResource('en', 'room', 'leaveQ')).toBe('Off you go?');
    for (const lang of ['vi', 'en'] as const) {
      for (const ns of ['room', 'records', 'review'] as const) {
        expect(Object.keys(i18n.getResourceBundle(lang, ns)).sort()).toEqual(Object.keys(kitTables[lang][ns]).sort());
      }
    }
  });

  it('registers a table again once it was dropped from the store', () => {
    addRoomStrings(i18n);
    i18n.removeResourceBundle('en', 'room');
    addRoomStrings(i18n);
    expect(i18n.getResource('en', 'room', 'leaveQ')).toBe('Leave class?');
  });
});
