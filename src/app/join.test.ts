// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { JoinTarget } from '@moravine/classroom-kit/join/model';
import {
  JOIN_LINK_KEY,
  createJoinLinkStore,
  endsLinkSession,
  guardJoinReferrer,
  hashJoinToken,
  isTeacherEnded,
  joinLinkOf,
  lessonOf,
  type JoinStorage,
  unreadableJoinAddress,
} from './join';

const TOKEN = 's1234567890abcdef';
const target: JoinTarget = {
  role: 'STUDENT',
  title: 'Phép cộng',
  subjectName: 'Toán',
  className: '3A',
  schoolName: 'Hoa Sen',
  channelName: null,
  startsAt: '2026-03-10T07:00:00Z',
  endsAt: '2026-03-10T07:40:00Z',
  opensAt: '2026-03-10T06:50:00Z',
};
const entered = { sessionId: 'cs-1', subjectId: 'sub-1', target };

function memory(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const storage: JoinStorage = {
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
  return { data, storage };
}

const broken: JoinStorage = {
  getItem: () => {
    throw new Error('blocked');
  },
  setItem: () => {
    throw new Error('full');
  },
  removeItem: () => {
    throw new Error('blocked');
  },
};

describe('join store operations', () => {
  it('walks a link from opening to entering, the auto-lobby taken once, then ended and cleared', () => {
    const m = memory();
    const s = createJoinLinkStore(() => m.storage);
    s.getState().open(TOKEN);
    expect(s.getState().link).toEqual({ token: TOKEN, appTried: false, entered: null, autoLobby: null, ended: null });
    s.getState().patch({ appTried: true });
    expect(s.getState().link?.appTried).toBe(true);
    s.getState().enter(entered);
    expect(s.getState().link).toEqual({ token: null, appTried: true, entered, autoLobby: 'sub-1', ended: null });
    expect(s.getState().takeAutoLobby('sub-2')).toBe(false);
    expect(s.getState().takeAutoLobby('sub-1')).toBe(true);
    expect(s.getState().takeAutoLobby('sub-1')).toBe(false);
    s.getState().armAutoLobby('sub-1');
    s.getState().end('SESSION_ENDED', '2026-03-10T07:41:00.000Z');
    // The lesson stays known for the ended page; the arm does not survive.
    expect(s.getState().link).toEqual({
      token: null,
      appTried: true,
      entered,
      autoLobby: null,
      ended: { reason: 'SESSION_ENDED', at: '2026-03-10T07:41:00.000Z' },
    });
    expect(JSON.parse(m.data.get(JOIN_LINK_KEY)!)).toEqual(s.getState().link);
    s.getState().clear();
    expect(s.getState().link).toBeNull();
    expect(m.data.has(JOIN_LINK_KEY)).toBe(false);
  });

  it('opening a new token forgets everything of the old link', () => {
    const s = createJoinLinkStore(() => memory().storage);
    s.getState().enter(entered);
    s.getState().end('SESSION_CANCELLED', '');
    s.getState().open(TOKEN);
    expect(s.getState().link).toEqual({ token: TOKEN, appTried: false, entered: null, autoLobby: null, ended: null });
  });

  it('patch needs a link; armAutoLobby makes an empty one', () => {
    const s = createJoinLinkStore(() => memory().storage);
    s.getState().patch({ appTried: true });
    expect(s.getState().link).toBeNull();
    s.getState().armAutoLobby('sub-9');
    expect(s.getState().link).toEqual({ token: null, appTried: true, entered: null, autoLobby: 'sub-9', ended: null });
  });

  it('survives a reload through session storage', () => {
    const m = memory();
    createJoinLinkStore(() => m.storage).getState().open(TOKEN);
    expect(createJoinLinkStore(() => m.storage).getState().link?.token).toBe(TOKEN);
  });

  it('keeps working in memory when storage refuses or is missing', () => {
    for (const storage of [() => broken, () => null]) {
      const s = createJoinLinkStore(storage);
      expect(s.getState().link).toBeNull();
      s.getState().open(TOKEN);
      expect(s.getState().link?.token).toBe(TOKEN);
      s.getState().clear();
      expect(s.getState().link).toBeNull();
    }
  });
});

describe('loading a stored link', () => {
  const full = { token: TOKEN, appTried: true, entered, autoLobby: 'sub-1', ended: { reason: 'SESSION_ENDED', at: '' } };
  const none = { token: null, appTried: false, entered: null, autoLobby: null, ended: null };

  it.each<[string, string | null, unknown]>([
    ['a whole link', JSON.stringify(full), full],
    ['nothing stored', null, null],
    ['text that is not JSON', '{token:', null],
    ['JSON that is not an object', '["a"]', null],
    ['an empty object', '{}', none],
    ['a token that is not a string', JSON.stringify({ token: 5 }), none],
    ['a token of 15 characters', JSON.stringify({ ...none, token: TOKEN.slice(0, 15) }), none],
    ['a token holding a dot', JSON.stringify({ ...none, token: `${TOKEN.slice(0, 10)}.${TOKEN.slice(10)}` }), none],
    ['a token of 129 characters', JSON.stringify({ ...none, token: 's'.repeat(129) }), none],
    ['appTried as a truthy non-boolean', JSON.stringify({ appTried: 'yes' }), none],
    ['entered without a subject id', JSON.stringify({ entered: { sessionId: 'cs-1', target } }), none],
    ['entered with a target lacking its subject name', JSON.stringify({ entered: { ...entered, target: { title: 'x' } } }), none],
    ['an autoLobby that is not a string', JSON.stringify({ autoLobby: 7 }), none],
    ['ended with another reason', JSON.stringify({ ended: { reason: 'EXPIRED', at: '' } }), none],
    ['ended without its time', JSON.stringify({ ended: { reason: 'SESSION_CANCELLED' } }), none],
  ])('%s', (_what, text, link) => {
    expect(joinLinkOf(text)).toEqual(link);
  });
});

describe('link-session helpers', () => {
  it.each<[Partial<JoinTarget>, string]>([
    [{ title: '  Phép cộng ' }, 'Phép cộng'],
    [{ title: '   ' }, 'Toán · 3A'],
  ])('lessonOf %j', (t, lesson) => expect(lessonOf({ ...target, ...t })).toBe(lesson));

  it.each<[string | null, boolean]>([
    [' teacher_ended ', true],
    ['TEACHER', true],
    ['AUTO', false],
    [null, false],
  ])('isTeacherEnded(%j) is %s', (r, ok) => expect(isTeacherEnded(r)).toBe(ok));

  it.each<[{ scopeSessionId?: string | null } | null, string, boolean]>([
    [{ scopeSessionId: 'cs-1' }, 'cs-1', true],
    [{ scopeSessionId: 'cs-2' }, 'cs-1', false],
    [{ scopeSessionId: null }, 'cs-1', false],
    [null, 'cs-1', false],
  ])('endsLinkSession(%j, %s)', (me, id, ok) => expect(endsLinkSession(me, id, 'TEACHER')).toBe(ok));

  it.each<[string, string | null]>([
    [`#${TOKEN}`, TOKEN],
    [`#${TOKEN.replace('1', '%31')}`, TOKEN],
    ['#', null],
    ['#short', null],
    ['#%E2%82', null],
  ])('hashJoinToken(%j)', (hash, token) => expect(hashJoinToken(hash)).toBe(token));

  it('guards the referrer on join pages only, once', () => {
    for (const [path, guarded] of [['/j', true], ['/j/abc', true], ['/jx', false], ['/lop/1', false]] as const) {
      document.head.innerHTML = '';
      guardJoinReferrer(path);
      guardJoinReferrer(path);
      const metas = document.head.querySelectorAll('meta[name="referrer"]');
      expect([path, metas.length]).toEqual([path, guarded ? 1 : 0]);
      if (guarded) expect(metas[0]!.getAttribute('content')).toBe('no-referrer');
    }
  });
});

describe('join addresses the router cannot read', () => {
  it.each([
    ['/j/%E0%A4%A', '/j'],
    ['/j/%zz', '/j'],
    ['/j/s-binh-toan12-link-ok', null],
    ['/j', null],
    ['/lop/%E0', null],
  ])('%s → %s', (path, want) => expect(unreadableJoinAddress(path)).toBe(want));
});
