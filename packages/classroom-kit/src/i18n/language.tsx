// The subject's language for kit screens: which table their texts come from
// and what the document's `lang` says while they are shown.

import { createInstance, type i18n as I18n, type TOptions } from 'i18next';
import { createContext, useContext, useLayoutEffect, useMemo, useRef, type ReactNode } from 'react';
import { getI18n, I18nContext } from 'react-i18next';
import { createLangStack, type LangStack } from './lang-stack';
import { i18nOptions } from './options';
import { addReviewStrings, addRoomStrings } from './strings';
import type { TableLang } from './tables';

/** A subject's language as the school's server reports it. */
export type RoomLanguage = 'VI' | 'EN';

export type TextOptions = TOptions;
export type Lookup = (key: string, options?: TextOptions) => string;

export function tableLang(language: string | null | undefined): TableLang {
  return language === 'EN' ? 'en' : 'vi';
}

const LanguageContext = createContext<RoomLanguage>('VI');
// How many language providers enclose a region: the innermost one sets `lang`.
const DepthContext = createContext(0);

let documentLangs: LangStack | undefined;
function docLangs(): LangStack {
  documentLangs ??= createLangStack({
    read: () => document.documentElement.getAttribute('lang'),
    write: (lang) => {
      if (lang === null) document.documentElement.removeAttribute('lang');
      else document.documentElement.setAttribute('lang', lang);
    },
  });
  return documentLangs;
}

export function RoomLanguageProvider({ language, children }: { language: RoomLanguage; children?: ReactNode }) {
  const depth = useContext(DepthContext) + 1;
  const handle = useRef<number | null>(null);
  const lang = tableLang(language);
  const latest = useRef(lang);

  useLayoutEffect(() => {
    const stack = docLangs();
    const h = stack.push(latest.current, depth);
    handle.current = h;
    return () => {
      handle.current = null;
      stack.remove(h);
    };
  }, [depth]);

  useLayoutEffect(() => {
    latest.current = lang;
    if (handle.current !== null) docLangs().set(handle.current, lang);
  }, [lang]);

  return (
    <DepthContext.Provider value={depth}>
      <LanguageContext.Provider value={language}>{children}</LanguageContext.Provider>
    </DepthContext.Provider>
  );
}

/** Kit texts of one region in another language; the document's `lang` stays. */
export function RoomLanguageScope({ language, children }: { language: RoomLanguage; children?: ReactNode }) {
  return <LanguageContext.Provider value={language}>{children}</LanguageContext.Provider>;
}

export function useRoomLanguage(): RoomLanguage {
  return useContext(LanguageContext);
}

let ownInstance: I18n | undefined;
// Kit screens shown without the app's start-up (a lab page, a test) still get
// their texts from an instance of their own.
function fallbackInstance(): I18n {
  if (!ownInstance) {
    ownInstance = createInstance();
    void ownInstance.init(i18nOptions).catch(() => undefined);
  }
  return ownInstance;
}

function useInstance(): I18n {
  const fromContext = useContext(I18nContext)?.i18n;
  return fromContext ?? getI18n() ?? fallbackInstance();
}

function fixed(i18n: I18n, lang: TableLang, ns: string): Lookup {
  const t = i18n.getFixedT(lang, ns) as unknown as (key: string, options?: TextOptions) => unknown;
  return (key, options) => t(key, options) as string;
}

/** Lookups in the `room` table, in the subject's language. */
export function useRoomT(): Lookup {
  const i18n = useInstance();
  const lang = tableLang(useRoomLanguage());
  return useMemo(() => {
    addRoomStrings(i18n);
    return fixed(i18n, lang, 'room');
  }, [i18n, lang]);
}

/** Lookups in the `records` or `review` table, in the subject's language. */
export function useReviewT(ns: 'records' | 'review' = 'review'): Lookup {
  const i18n = useInstance();
  const lang = tableLang(useRoomLanguage());
  return useMemo(() => {
    addReviewStrings(i18n);
    return fixed(i18n, lang, ns);
  }, [i18n, lang, ns]);
}
