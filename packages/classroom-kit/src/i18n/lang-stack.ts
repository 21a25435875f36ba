// The document's `lang` while kit screens are shown: the innermost (then the
// latest) screen wins, and when the last one goes the value from before returns.

export interface LangTarget {
  read(): string | null;
  write(lang: string | null): void;
}

export interface LangStack {
  /** `depth` is how many screens enclose this one. Returns its handle. */
  push(lang: string, depth: number): number;
  set(handle: number, lang: string): void;
  remove(handle: number): void;
}

interface Entry {
  handle: number;
  lang: string;
  depth: number;
}

export function createLangStack(target: LangTarget): LangStack {
  let entries: Entry[] = [];
  let before: string | null = null;
  let next = 1;

  const top = (): Entry | undefined =>
    entries.reduce<Entry | undefined>((best, e) => (!best || e.depth >= best.depth ? e : best), undefined);

  const apply = () => {
    const lang = entries.length ? top()!.lang : before;
    if (target.read() !== lang) target.write(lang);
  };

  return {
    push(lang, depth) {
      if (!entries.length) before = target.read();
      const handle = next++;
      entries.push({ handle, lang, depth });
      apply();
      return handle;
    },
    set(handle, lang) {
      const e = entries.find((x) => x.handle === handle);
      if (!e || e.lang === lang) return;
      e.lang = lang;
      apply();
    },
    remove(handle) {
      const left = entries.filter((x) => x.handle !== handle);
      if (left.length === entries.length) return;
      entries = left;
      apply();
    },
  };
}
