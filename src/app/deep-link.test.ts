import { afterEach, describe, expect, it } from 'vitest';
import { DEEP_LINK_MEMORY_KEY, DEEP_LINK_TEXTS } from '../lib/deep-link';
import { deepLinkHandlers, startDeepLinks, type DeepLinkDeps } from './deep-link';
import { useJoinLink } from './join';
import { useLobbyStore } from './lobby/store';

const TOKEN = 's1234567890abcdef';
const SUBJECT = 'moravine://HoaSen/edu/l/Toan-3A';

interface Run {
  current?: unknown;
  currentFails?: boolean;
  listenFails?: boolean;
  shell?: boolean;
  /** The session storage's text before the start; undefined = nothing stored. */
  stored?: string;
  storage?: 'ok' | 'null' | 'throws';
  /** The same window's storage as an earlier start (a reload). */
  data?: Map<string, string>;
}

async function start(r: Run) {
  const data = r.data ?? new Map<string, string>(r.stored === undefined ? [] : [[DEEP_LINK_MEMORY_KEY, r.stored]]);
  let push: ((urls: unknown) => void) | null = null;
  const calls: string[] = [];
  const deps: DeepLinkDeps = {
    ipc: {
      hasShell: () => r.shell ?? true,
      invoke: (async (cmd: string) => {
        calls.push(cmd);
        if (r.currentFails) throw 'plugin failed';
        return r.current ?? null;
      }) as DeepLinkDeps['ipc']['invoke'],
      listen: (async (_event: string, cb: (p: unknown) => void) => {
        calls.push('listen');
        if (r.listenFails) throw 'listen failed';
        push = cb;
        return () => {};
      }) as DeepLinkDeps['ipc']['listen'],
    },
    storage: () => {
      if (r.storage === 'null') return null;
      if (r.storage === 'throws') throw new Error('SecurityError');
      return { getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) };
    },
    setLinkSchool: (code) => schools.push(code),
  };
  const schools: string[] = [];
  const got: string[] = [];
  await startDeepLinks(deps, (slug) => got.push(`subject:${slug}`), (token) => got.push(`join:${token}`));
  return { got, schools, calls, data, push: (urls: unknown) => push?.(urls) };
}

describe('links the application was opened with', () => {
  it.each<[string, Run, string[]]>([
    ['a subject link, lower-cased', { current: [SUBJECT] }, ['subject:toan-3a']],
    ['a join link with host "j"', { current: [`moravine://j/${TOKEN}`] }, [`join:${TOKEN}`]],
    ['a malformed link of our scheme', { current: ['  MORAVINE://hoasen/edu/x'] }, ['subject:']],
    ['an unrelated web address first, a subject link second', { current: ['https://example.com/', SUBJECT] }, ['subject:toan-3a']],
    ['only the first deciding link', { current: [`moravine://j/${TOKEN}`, SUBJECT] }, [`join:${TOKEN}`]],
    ['only unrelated addresses', { current: ['https://example.com/', 'moravine-teacher://x'] }, []],
    ['no link (null)', { current: null }, []],
    ['a reload: the same list is in session storage', { current: [SUBJECT], stored: JSON.stringify([SUBJECT]) }, []],
    ['a new link after the reload', { current: ['moravine://hoasen/edu/l/moi'], stored: JSON.stringify([SUBJECT]) }, ['subject:moi']],
    ['session storage missing', { current: [SUBJECT], stored: JSON.stringify([SUBJECT]), storage: 'null' }, ['subject:toan-3a']],
    ['session storage refusing', { current: [SUBJECT], storage: 'throws' }, ['subject:toan-3a']],
    ['a failing plugin call', { currentFails: true }, []],
  ])('%s', async (_what, run, expected) => {
    const r = await start(run);
    expect(r.got).toEqual(expected);
  });

  it('remembers the list it handled, an empty one for null, and the link school', async () => {
    const r = await start({ current: [SUBJECT] });
    expect(r.data.get(DEEP_LINK_MEMORY_KEY)).toBe(JSON.stringify([SUBJECT]));
    expect(r.schools).toEqual(['hoasen']);
    expect((await start({ current: null })).data.get(DEEP_LINK_MEMORY_KEY)).toBe('[]');
  });

  it('does nothing outside the shell', async () => {
    const r = await start({ shell: false, current: [SUBJECT] });
    expect([r.got, r.calls]).toEqual([[], []]);
  });
});

describe('links arriving while the application runs', () => {
  it('handles every list, the same one again too, never guarded by the reload memory', async () => {
    const r = await start({ current: [SUBJECT] });
    r.push([SUBJECT]);
    r.push([`moravine://j/${TOKEN}`]);
    r.push('not a list');
    expect(r.got).toEqual(['subject:toan-3a', 'subject:toan-3a', `join:${TOKEN}`]);
  });

  it('a reload after a link arrived does not open it again, though the shell now answers it as current', async () => {
    const first = await start({ current: null });
    first.push([SUBJECT]);
    expect(first.got).toEqual(['subject:toan-3a']);
    const reload = await start({ current: [SUBJECT], data: first.data });
    expect(reload.got).toEqual([]);
  });

  it('a failing listen leaves the opening links working, a failing get_current leaves the listener', async () => {
    expect((await start({ current: [SUBJECT], listenFails: true })).got).toEqual(['subject:toan-3a']);
    const r = await start({ currentFails: true });
    r.push([SUBJECT]);
    expect(r.got).toEqual(['subject:toan-3a']);
  });
});

describe('what a link does where the student is', () => {
  afterEach(() => {
    useJoinLink.getState().clear();
    useLobbyStore.getState().setLinkSchool(null);
  });

  function handlers(path: string) {
    const went: string[] = [];
    const notices: string[] = [];
    const h = deepLinkHandlers({ path: () => path, go: (to) => void went.push(to) }, (t) => void notices.push(t));
    return { h, went, notices };
  }

  it.each<[string, 'subject' | 'join', string, string[], string[]]>([
    ['home', 'subject', 'toan-3a', ['/l/toan-3a'], []],
    ['home', 'subject', '', ['/'], [DEEP_LINK_TEXTS.noSuchClass]],
    ['/lop/sub-1/kiem-tra', 'subject', 'toan-3a', ['/l/toan-3a'], []],
    ['/lop/sub-1', 'subject', 'toan-3a', [], []],
    ['/lop/sub-1/', 'subject', '', [], []],
    ['/bai-da-luu', 'join', TOKEN, ['/j'], []],
    ['/lop/sub-1/kiem-tra', 'join', TOKEN, ['/j'], []],
    ['/lop/sub-1', 'join', TOKEN, [], []],
  ])('on %s a %s link "%s"', (where, kind, value, went, notices) => {
    const path = where === 'home' ? '/' : where;
    const t = handlers(path);
    if (kind === 'subject') t.h.onSubject(value);
    else t.h.onJoin(value);
    expect([t.went, t.notices]).toEqual([went, notices]);
    expect(useJoinLink.getState().link?.token ?? null).toBe(kind === 'join' && went.length ? value : null);
  });

  it('a link ignored in class does not leave its school behind for a later link route', () => {
    useLobbyStore.getState().setLinkSchool('maimai');
    handlers('/lop/sub-1').h.onSubject('toan-3a');
    expect(useLobbyStore.getState().linkSchool).toBeNull();
  });

  it('a join link replaces the link the store held', () => {
    useJoinLink.getState().end('SESSION_ENDED', '');
    handlers('/').h.onJoin(TOKEN);
    expect(useJoinLink.getState().link).toEqual({ token: TOKEN, appTried: false, entered: null, autoLobby: null, ended: null });
  });
});
