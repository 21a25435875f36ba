import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeNative, fakeStorage } from './fake-native';
import { NO_SHELL, createIpc } from './ipc';
import { KEYRING_ABSENT, KEYRING_PROMPT_EVENT, KEYRING_REFUSED } from './keyring';
import { DEFAULT_SETTINGS, type BuildSettings } from './settings';
import {
  COLLAB_HTTP,
  COLLAB_URL,
  GRAPHQL_URL,
  RT_URL,
  SIGNED_OUT_TTL_MS,
  collabProtocols,
  collabUrlOf,
  createShell,
  isSafari,
  rtProtocols,
  windowTitleOf,
  type ShellDeps,
} from './shell';

const UA = {
  safariMac:
    'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15',
  chromeWin:
    'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36',
  shellLinux: 'Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)',
};

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function inShell(over: Partial<ShellDeps> = {}) {
  const native = fakeNative();
  const storage = fakeStorage();
  const shell = createShell({
    ipc: native.ipc,
    storage,
    crypto: globalThis.crypto,
    userAgent: UA.safariMac,
    settings: DEFAULT_SETTINGS,
    ...over,
  });
  return { shell, native, storage };
}

function inBrowser(over: Partial<ShellDeps> = {}) {
  const storage = fakeStorage();
  const shell = createShell({
    ipc: createIpc(undefined),
    storage,
    crypto: globalThis.crypto,
    userAgent: UA.chromeWin,
    settings: DEFAULT_SETTINGS,
    ...over,
  });
  return { shell, storage };
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('endpoints', () => {
  it('defaults to the local development server', () => {
    expect([GRAPHQL_URL, RT_URL, COLLAB_URL, COLLAB_HTTP]).toEqual([
      'http://127.0.0.1:58081/edu/graphql',
      'ws://127.0.0.1:58081/edu/ws',
      'ws://127.0.0.1:58081/edu/collab',
      'http://127.0.0.1:58081/edu/collab',
    ]);
  });

  it.each([
    ['wss://h/edu/ws', 'wss://h/edu/collab'],
    ['wss://h/edu/ws?x=1', 'wss://h/edu/collab?x=1'],
    ['wss://h/edu/wsx', 'wss://h/edu/wsx'],
    ['wss://h/ws/edu', 'wss://h/ws/edu'],
    ['wss://h/edu?back=/ws', 'wss://h/edu?back=/ws'],
  ])('collabUrlOf(%s) -> %s', (rt, want) => {
    expect(collabUrlOf(rt)).toBe(want);
  });

  it.each([
    [rtProtocols, 'tok', ['bearer.tok', 'moravine.rt.v1']],
    [rtProtocols, null, ['moravine.rt.v1']],
    [rtProtocols, '', ['moravine.rt.v1']],
    [collabProtocols, 'tok', ['bearer.tok', 'moravine.collab.v1']],
    [collabProtocols, undefined, ['moravine.collab.v1']],
  ])('%o with token %o', (protocols, token, want) => {
    expect(protocols(token)).toEqual(want);
  });
});

type World = {
  shell: ReturnType<typeof createShell>;
  stored(name: string): string | null;
  put(name: string, value: string): void;
  /** Makes secret reads fail (and in a browser everything else too). */
  breakReads(on: boolean): void;
  failure: unknown;
};

const worlds: Array<[string, () => World]> = [
  [
    'shell',
    () => {
      const { shell, native } = inShell();
      let broken = false;
      const get = (args: Record<string, unknown>) => {
        if (broken) throw 'keychain locked';
        return native.keychain.get(String(args.name)) ?? null;
      };
      native.answer('secret_get', get);
      return {
        shell,
        stored: (name) => native.keychain.get(name) ?? null,
        put: (name, value) => void native.keychain.set(name, value),
        breakReads: (on) => void (broken = on),
        failure: 'keychain locked',
      };
    },
  ],
  [
    'browser',
    () => {
      const { shell, storage } = inBrowser();
      return {
        shell,
        stored: (name) => storage.entries.get(`secret:${name}`) ?? null,
        put: (name, value) => void storage.entries.set(`secret:${name}`, value),
        breakReads: (on) => void (storage.fail = on),
        failure: expect.objectContaining({ name: 'SecurityError' }),
      };
    },
  ],
];

describe.each(worlds)('secrets in the %s', (_name, make) => {
  const scope = { subjectId: 'toan', sessionId: 's-42', lesson: 'Phân số' };

  it('keeps the token', async () => {
    const w = make();
    expect(await w.shell.getToken()).toBeNull();
    await w.shell.setToken('tok-1');
    expect(w.stored('session-token')).toBe('tok-1');
    expect(await w.shell.getToken()).toBe('tok-1');
  });

  it.each([null, ''])('signing out with %o removes the token and the link scope', async (token) => {
    const w = make();
    await w.shell.setToken('tok-1');
    await w.shell.setLinkScope(scope);
    await w.shell.setToken(token);
    expect([w.stored('session-token'), w.stored('link-scope')]).toEqual([null, null]);
    expect(await w.shell.getToken()).toBeNull();
  });

  it('keeps the link scope, cutting a long lesson', async () => {
    const w = make();
    await w.shell.setLinkScope(scope);
    expect(await w.shell.getLinkScope()).toEqual(scope);
    await w.shell.setLinkScope({ ...scope, lesson: 'b'.repeat(200) });
    expect((await w.shell.getLinkScope())?.lesson).toBe('b'.repeat(120));
    await w.shell.setLinkScope(null);
    expect(w.stored('link-scope')).toBeNull();
  });

  it('stores a scope the keychain accepts whatever the lesson', async () => {
    const w = make();
    const lesson = '“Ôn tập”\u0001'.repeat(20);
    await w.shell.setLinkScope({ subjectId: 'S'.repeat(100), sessionId: 'X'.repeat(100), lesson });
    const stored = w.stored('link-scope') ?? '';
    expect(new TextEncoder().encode(stored).length).toBeLessThanOrEqual(512);
    expect(lesson.startsWith((await w.shell.getLinkScope())?.lesson ?? '-')).toBe(true);
  });

  it.each([
    ['an empty subject', '{"subjectId":"","sessionId":"s","lesson":"x"}', null],
    ['no lesson', '{"subjectId":"t","sessionId":"s"}', { subjectId: 't', sessionId: 's', lesson: '' }],
    ['broken text', '{"subjectId', null],
  ])('reads a stored scope with %s', async (_name, text, want) => {
    const w = make();
    w.put('link-scope', text);
    expect(await w.shell.getLinkScope()).toEqual(want);
  });

  it('reads a failing store as no scope, but a failing token read as an error', async () => {
    const w = make();
    w.put('link-scope', JSON.stringify(scope));
    w.breakReads(true);
    expect(await w.shell.getLinkScope()).toBeNull();
    await expect(w.shell.getToken()).rejects.toEqual(w.failure);
  });

  describe('device key', () => {
    it('is made once, stored, and reused', async () => {
      const w = make();
      const key = await w.shell.getDeviceKey();
      expect(key).toMatch(/^[A-Za-z0-9_-]{43}$/);
      expect(w.stored('device-key')).toBe(key);
      expect(await w.shell.getDeviceKey()).toBe(key);
    });

    it('is read from the store when there', async () => {
      const w = make();
      w.put('device-key', 'k'.repeat(43));
      expect(await w.shell.getDeviceKey()).toBe('k'.repeat(43));
    });

    it('is one key for callers racing at boot', async () => {
      const w = make();
      const keys = await Promise.all([w.shell.getDeviceKey(), w.shell.getDeviceKey(), w.shell.getDeviceKey()]);
      expect(new Set(keys).size).toBe(1);
      expect(w.stored('device-key')).toBe(keys[0]);
    });

    it('is not replaced when the store cannot be read, and is retried', async () => {
      const w = make();
      w.put('device-key', 'k'.repeat(43));
      w.breakReads(true);
      await expect(w.shell.getDeviceKey()).rejects.toEqual(w.failure);
      w.breakReads(false);
      expect(w.stored('device-key')).toBe('k'.repeat(43));
      expect(await w.shell.getDeviceKey()).toBe('k'.repeat(43));
    });
  });
});

describe('device key in the shell', () => {
  it('is base64url of 32 random bytes', async () => {
    const { shell } = inShell({ crypto: { getRandomValues: (bytes) => bytes.fill(0xfb) } });
    expect(await shell.getDeviceKey()).toBe('-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_s');
  });

  it('shares one keychain read between racing callers', async () => {
    const { shell, native } = inShell();
    await Promise.all([shell.getDeviceKey(), shell.getDeviceKey()]);
    expect(native.callsOf('secret_get')).toHaveLength(1);
    expect(native.callsOf('secret_set')).toHaveLength(1);
  });

  it('passes a failed store on and tries again next time', async () => {
    const { shell, native } = inShell();
    native.answer('secret_set', () => {
      throw 'keychain full';
    });
    await expect(shell.getDeviceKey()).rejects.toBe('keychain full');
    native.answer('secret_set', ({ name, value }) => void native.keychain.set(String(name), String(value)));
    const key = await shell.getDeviceKey();
    expect(native.keychain.get('device-key')).toBe(key);
  });
});

describe('keyring in the shell', () => {
  it.each([
    ['refused', KEYRING_REFUSED],
    ['absent', KEYRING_ABSENT],
    ['failed', 'org.freedesktop.DBus.Error.NoReply'],
  ] as const)('a %s keyring fails the device key and keeps nothing anywhere else', async (problem, answer) => {
    const { shell, native, storage } = inShell();
    native.answer('secret_get', () => {
      throw answer;
    });
    await expect(shell.getDeviceKey()).rejects.toBe(answer);
    await expect(shell.getToken()).rejects.toBe(answer);
    expect(shell.keyring.get()).toEqual({ waiting: false, problem });
    // A read that failed is not "no key yet": no new key replaces the machine's.
    expect(native.callsOf('secret_set')).toHaveLength(0);
    expect(storage.entries.size).toBe(0);
  });

  it('is waiting while the prompt is up, and clear once the call answers', async () => {
    const { shell, native } = inShell();
    let answer!: (v: string) => void;
    native.answer('secret_get', () => new Promise((resolve) => (answer = resolve)));
    const key = shell.getDeviceKey();
    await vi.waitFor(() => expect(native.listening(KEYRING_PROMPT_EVENT)).toBe(1));
    await flush();
    native.emit(KEYRING_PROMPT_EVENT, { waiting: true });
    expect(shell.keyring.get().waiting).toBe(true);
    answer('stored-key');
    expect(await key).toBe('stored-key');
    expect(shell.keyring.get()).toEqual({ waiting: false, problem: null });
  });

  it('a success after a refusal clears the problem', async () => {
    const { shell, native } = inShell();
    native.answer('secret_get', () => {
      throw KEYRING_REFUSED;
    });
    await expect(shell.getDeviceKey()).rejects.toBe(KEYRING_REFUSED);
    native.answer('secret_get', () => 'stored-key');
    expect(await shell.askDeviceKey()).toBe('stored-key');
    expect(shell.keyring.get().problem).toBeNull();
    expect(await shell.getDeviceKey()).toBe('stored-key');
  });

  it('after a dismissed prompt only the student’s own action asks the keyring again', async () => {
    const { shell, native } = inShell();
    native.answer('secret_get', () => {
      throw KEYRING_REFUSED;
    });
    await expect(shell.getToken()).rejects.toBe(KEYRING_REFUSED);
    // Every request's headers read both: none may raise the prompt again.
    await expect(shell.getDeviceKey()).rejects.toBe(KEYRING_REFUSED);
    await expect(shell.getToken()).rejects.toBe(KEYRING_REFUSED);
    expect(native.callsOf('secret_get')).toHaveLength(1);
    await expect(shell.askDeviceKey()).rejects.toBe(KEYRING_REFUSED);
    expect(native.callsOf('secret_get')).toHaveLength(2);
    expect(native.callsOf('secret_set')).toHaveLength(0);
  });
});

describe('deviceInfo', () => {
  it.each([
    ['windows', 'PC-LAB-3', { platform: 'WINDOWS', label: 'PC-LAB-3' }],
    ['macos', 'MacBook của An', { platform: 'MACOS', label: 'MacBook của An' }],
    ['linux', 'lab-12', { platform: 'MACOS', label: 'lab-12' }],
    ['windows', 'n'.repeat(70), { platform: 'WINDOWS', label: 'n'.repeat(60) }],
  ])('in the shell: %s / %s', async (platform, name, want) => {
    const { shell, native } = inShell();
    native.answer('device_info', () => ({ platform, name }));
    expect(await shell.deviceInfo()).toEqual(want);
  });

  it('passes the native error on', async () => {
    const { shell, native } = inShell();
    native.answer('device_info', () => {
      throw 'the application is closing';
    });
    await expect(shell.deviceInfo()).rejects.toBe('the application is closing');
  });

  it('names the browser outside the shell', async () => {
    expect(await inBrowser().shell.deviceInfo()).toEqual({ platform: 'WEB', label: 'Chrome trên Windows' });
  });
});

describe('bffAssetUrl', () => {
  const withApi = (apiUrl: string, href?: string) =>
    inBrowser({
      settings: { ...DEFAULT_SETTINGS, apiUrl },
      location: href === undefined ? undefined : { href, hostname: new URL(href).hostname },
    }).shell;

  it.each<[string, string | null | undefined, string | null, string?]>([
    ['http://127.0.0.1:58081/edu/graphql', '', null],
    ['http://127.0.0.1:58081/edu/graphql', null, null],
    ['http://127.0.0.1:58081/edu/graphql', 'https://cdn.example/a.png', 'https://cdn.example/a.png'],
    ['http://127.0.0.1:58081/edu/graphql', 'files/a.png', 'files/a.png'],
    ['http://127.0.0.1:58081/edu/graphql', '/files/a.png?v=2', 'http://127.0.0.1:58081/files/a.png?v=2'],
    ['/edu/graphql', '/files/a.png', 'https://thcs-a.moravine.vn/files/a.png', 'https://thcs-a.moravine.vn/lop/1'],
    ['/edu/graphql', '/files/a.png', 'http://localhost/files/a.png'],
    ['http://[bad/graphql', '/files/a.png', '/files/a.png'],
  ])('with API %s: %o -> %o', (apiUrl, path, want, href) => {
    expect(withApi(apiUrl, href).bffAssetUrl(path)).toBe(want);
  });
});

describe('room shell and shell-only actions', () => {
  it.each([
    ['shell', UA.chromeWin, 'windows'],
    ['shell', UA.safariMac, 'macos'],
    ['shell', UA.shellLinux, 'linux'],
    ['shell', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15', 'linux'],
    ['browser', UA.shellLinux, 'browser'],
    ['browser', UA.safariMac, 'safari'],
    ['browser', UA.chromeWin, 'browser'],
  ])('%s with %s is %s', (where, userAgent, want) => {
    const { shell } = where === 'shell' ? inShell({ userAgent }) : inBrowser({ userAgent });
    expect(shell.roomShell).toBe(want);
  });

  it.each([
    ['Safari on a Mac', UA.safariMac, true],
    ['Safari on an iPhone', 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) Version/17.4 Mobile/15E148 Safari/604.1', true],
    ['Chrome', UA.chromeWin, false],
    ['Chrome on iOS', 'Mozilla/5.0 (iPhone) CriOS/124.0 Mobile/15E148 Safari/604.1', false],
    ['Firefox on iOS', 'Mozilla/5.0 (iPhone) FxiOS/125.0 Mobile/15E148 Safari/605.1.15', false],
    ['Edge', `${UA.chromeWin} Edg/124.0.0.0`, false],
    ['the shell web view', UA.shellLinux, false],
  ])('isSafari: %s', (_name, ua, want) => {
    expect(isSafari(ua)).toBe(want);
  });

  it('offers the surface picker only in the macOS shell, firing and forgetting', async () => {
    expect(inShell({ userAgent: UA.chromeWin }).shell.shareSurfacePicker).toBeUndefined();
    expect(inBrowser({ userAgent: UA.safariMac }).shell.shareSurfacePicker).toBeUndefined();

    const { shell, native } = inShell();
    native.answer('share_surface', () => {
      throw 'unknown surface';
    });
    expect(shell.shareSurfacePicker?.('window')).toBeUndefined();
    await flush();
    expect(native.callsOf('share_surface')).toEqual([{ surface: 'window' }]);
  });

  it('opens links through the shell, ignoring failures', async () => {
    const { shell, native } = inShell();
    native.answer('open_link', () => {
      throw 'not an outside link';
    });
    shell.openExternalLink?.('https://vi.wikipedia.org/wiki/Ph%C3%A2n_s%E1%BB%91');
    await flush();
    expect(native.callsOf('open_link')).toEqual([{ url: 'https://vi.wikipedia.org/wiki/Ph%C3%A2n_s%E1%BB%91' }]);
  });

  it('opens privacy settings, passing the native answer on', async () => {
    const { shell, native } = inShell();
    await shell.openPrivacySettings?.('both');
    expect(native.callsOf('open_privacy_settings')).toEqual([{ which: 'both' }]);
    native.answer('open_privacy_settings', () => {
      throw 'no privacy pane';
    });
    await expect(shell.openPrivacySettings?.('mic')).rejects.toBe('no privacy pane');
  });

  it('takes the generic desktop path in the Linux shell: no surface picker, no settings button', () => {
    const { shell } = inShell({ userAgent: UA.shellLinux });
    expect(shell.roomShell).toBe('linux');
    expect(shell.shareSurfacePicker).toBeUndefined();
    expect(shell.openPrivacySettings).toBeUndefined();
    expect(shell.openExternalLink).toBeTypeOf('function');
  });

  it('has none of them in a browser', () => {
    const { shell } = inBrowser();
    expect([shell.openExternalLink, shell.openPrivacySettings, shell.shareSurfacePicker]).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
  });
});

describe('school addresses', () => {
  const withTemplate = (classWebTemplate: string | null) =>
    inBrowser({ settings: { ...DEFAULT_SETTINGS, classWebTemplate } }).shell;

  it.each([
    [null, 'thcs-a.moravine.vn'],
    ['https://{org}.lop.example.vn/', 'thcs-a.lop.example.vn'],
    ['HTTP://lop.example.vn/{org}', 'lop.example.vn/thcs-a'],
    ['{org}.example.vn/{org}/', 'thcs-a.example.vn/thcs-a'],
  ])('schoolWebAddress with template %o', (template, want) => {
    expect(withTemplate(template).schoolWebAddress('thcs-a')).toBe(want);
  });

  const atHost = (hostname: string, settings: BuildSettings = DEFAULT_SETTINGS) =>
    inBrowser({ settings, location: { href: `https://${hostname}/`, hostname } }).shell;

  it.each([
    ['thcs-a.moravine.vn', 'thcs-a'],
    ['th2.moravine.vn', 'th2'],
    ['moravine.vn', ''],
    ['evilmoravine.vn', ''],
    ['thcs-a.example.vn', ''],
    ['-thcs.moravine.vn', ''],
    ['thcs-.moravine.vn', ''],
    ['thcs_a.moravine.vn', ''],
    [`${'a'.repeat(64)}.moravine.vn`, ''],
    [`${'a'.repeat(63)}.moravine.vn`, 'a'.repeat(63)],
  ])('webHostSchoolCode at %s is %o', (host, want) => {
    expect(atHost(host).webHostSchoolCode()).toBe(want);
  });

  it('has no host school code in the shell', () => {
    const { shell } = inShell({ location: { href: 'https://thcs-a.moravine.vn/', hostname: 'thcs-a.moravine.vn' } });
    expect(shell.webHostSchoolCode()).toBe('');
    expect(shell.hostSchoolCode()).toBeNull();
    expect(atHost('thcs-a.moravine.vn').hostSchoolCode()).toBeNull();
  });
});

describe('browserAuthHeadersNow', () => {
  it.each([
    [{ 'secret:session-token': 't1', 'secret:device-key': 'k1' }, { Authorization: 'Bearer t1', 'X-Moravine-Device': 'k1' }],
    [{ 'secret:session-token': 't1' }, { Authorization: 'Bearer t1' }],
    [{ 'secret:device-key': 'k1' }, null],
  ])('from %o', (entries, want) => {
    const { shell, storage } = inBrowser();
    for (const [k, v] of Object.entries(entries)) storage.entries.set(k, v);
    expect(shell.browserAuthHeadersNow()).toEqual(want);
  });

  it('is null in the shell and with a broken storage', () => {
    const shellWorld = inShell();
    shellWorld.storage.entries.set('secret:session-token', 't1');
    expect(shellWorld.shell.browserAuthHeadersNow()).toBeNull();
    const browser = inBrowser();
    browser.storage.entries.set('secret:session-token', 't1');
    browser.storage.fail = true;
    expect(browser.shell.browserAuthHeadersNow()).toBeNull();
  });
});

describe('notes in local storage', () => {
  it('remembers the school code and the watermark per account', () => {
    const { shell, storage } = inShell();
    expect(shell.rememberedSchoolCode()).toBe('');
    shell.rememberSchoolCode('thcs-a');
    shell.markWatermarkSeen('acc-1');
    expect(storage.entries).toEqual(
      new Map([
        ['moravine.edu.schoolCode', 'thcs-a'],
        ['moravine.edu.watermarkSeen.acc-1', '1'],
      ]),
    );
    expect(shell.rememberedSchoolCode()).toBe('thcs-a');
    expect([shell.watermarkSeen('acc-1'), shell.watermarkSeen('acc-2')]).toEqual([true, false]);
  });

  it('reads a broken storage as empty and drops writes silently', () => {
    const { shell, storage } = inBrowser();
    storage.entries.set('moravine.edu.schoolCode', 'thcs-a');
    storage.entries.set('moravine.edu.watermarkSeen.acc-1', '1');
    storage.entries.set('moravine.edu.signedOut', `kicked|${Date.now()}`);
    storage.fail = true;
    expect(shell.rememberedSchoolCode()).toBe('');
    expect(shell.watermarkSeen('acc-1')).toBe(false);
    expect(shell.rememberedSignedOut()).toBeNull();
    expect(() => {
      shell.rememberSchoolCode('x');
      shell.markWatermarkSeen('acc-2');
      shell.rememberSignedOut('kicked');
    }).not.toThrow();
  });

  describe('signed-out note', () => {
    const NOW = 1_700_000_000_000;
    const MIN = 60_000;

    it('stores the reason and the time, and null removes it', () => {
      const { shell, storage } = inBrowser();
      shell.rememberSignedOut('SESSION_REVOKED', NOW);
      expect(storage.entries.get('moravine.edu.signedOut')).toBe(`SESSION_REVOKED|${NOW}`);
      shell.rememberSignedOut(null, NOW);
      expect(storage.entries.has('moravine.edu.signedOut')).toBe(false);
    });

    it.each([
      ['9 minutes old', `SESSION_REVOKED|${NOW - 9 * MIN}`, 'SESSION_REVOKED'],
      ['a reason holding a bar', `a|b|${NOW - MIN}`, 'a|b'],
      ['exactly 10 minutes old', `SESSION_REVOKED|${NOW - SIGNED_OUT_TTL_MS}`, null],
      ['without separator and time', 'SESSION_REVOKED', null],
      ['without reason', `|${NOW}`, null],
      ['without time', 'SESSION_REVOKED|', null],
      ['with a time that is no number', 'SESSION_REVOKED|soon', null],
    ])('a note %s reads %o', (_name, note, want) => {
      const { shell, storage } = inShell();
      storage.entries.set('moravine.edu.signedOut', note);
      expect(shell.rememberedSignedOut(NOW)).toBe(want);
      expect(storage.entries.has('moravine.edu.signedOut')).toBe(want !== null);
    });
  });
});

describe('window close request', () => {
  const CLOSE = 'window://close-requested';

  async function registered(handler: () => boolean | Promise<boolean>) {
    const world = inShell();
    const off = world.shell.onWindowCloseRequested(handler);
    await flush();
    return { ...world, off };
  }

  it.each<[string, () => boolean | Promise<boolean>, boolean]>([
    ['true keeps the window', () => true, false],
    ['a promised true keeps the window', async () => true, false],
    ['false closes it', () => false, true],
    ['a throwing handler closes it', () => {
      throw new Error('bug');
    }, true],
    ['a rejecting handler closes it', () => Promise.reject('offline'), true],
  ])('%s', async (_name, handler, destroyed) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { native } = await registered(handler);
    native.emit(CLOSE, {});
    await flush();
    expect(native.callsOf('plugin:window|destroy')).toEqual(destroyed ? [{ label: 'main' }] : []);
  });

  it('asks only the newest handler, and the older one again once it goes', async () => {
    const { shell, native } = inShell();
    const older = vi.fn(() => true);
    const newer = vi.fn(() => true);
    const offOlder = shell.onWindowCloseRequested(older);
    const offNewer = shell.onWindowCloseRequested(newer);
    await flush();
    expect(native.listening(CLOSE)).toBe(1);

    native.emit(CLOSE, {});
    await flush();
    expect([older.mock.calls.length, newer.mock.calls.length]).toEqual([0, 1]);

    offNewer();
    native.emit(CLOSE, {});
    await flush();
    expect([older.mock.calls.length, newer.mock.calls.length]).toEqual([1, 1]);

    offOlder();
    await flush();
    expect(native.listening(CLOSE)).toBe(0);
  });

  it('unregisters a listener that was still being registered', async () => {
    const { shell, native } = inShell();
    shell.onWindowCloseRequested(() => true)();
    await flush();
    expect(native.listening(CLOSE)).toBe(0);
  });

  it('runs one close at a time', async () => {
    let answer: (keep: boolean) => void = () => {};
    const handler = vi.fn(() => new Promise<boolean>((resolve) => (answer = resolve)));
    const { native } = await registered(handler);
    native.emit(CLOSE, {});
    native.emit(CLOSE, {});
    answer(false);
    await flush();
    expect(handler).toHaveBeenCalledOnce();
    expect(native.callsOf('plugin:window|destroy')).toHaveLength(1);
  });

  it('does nothing in a browser', () => {
    const handler = vi.fn(() => true);
    const off = inBrowser().shell.onWindowCloseRequested(handler);
    expect(off).not.toThrow();
  });
});

describe('window title', () => {
  it.each([
    ['Toán 6A', 'Moravine Student — Toán 6A'],
    ['', 'Moravine Student'],
  ])('windowTitleOf(%o)', (name, want) => {
    expect(windowTitleOf(name)).toBe(want);
  });

  it('sets the shell window title, ignoring failures', async () => {
    const { shell, native } = inShell();
    native.answer('plugin:window|set_title', () => {
      throw 'window not found';
    });
    shell.setWindowTitle('Moravine Student — Toán 6A');
    await flush();
    expect(native.callsOf('plugin:window|set_title')).toEqual([{ label: 'main', value: 'Moravine Student — Toán 6A' }]);
  });

  it('sets the document title in a browser', () => {
    const document = { title: '' };
    inBrowser({ document }).shell.setWindowTitle('Moravine Student');
    expect(document.title).toBe('Moravine Student');
  });
});

describe('updates', () => {
  it('passes commands and their errors through in the shell', async () => {
    const { shell, native } = inShell();
    native.answer('update_check', () => ({ version: '1.4.0' }));
    native.answer('update_install', () => {
      throw 'download failed';
    });
    await expect(shell.updateCheck()).resolves.toEqual({ version: '1.4.0' });
    await expect(shell.updateInstall()).rejects.toBe('download failed');
    await shell.updateSetInRoom(true);
    expect(native.callsOf('update_set_in_room')).toEqual([{ inRoom: true }]);
  });

  it('reports progress in the shell', async () => {
    const { shell, native } = inShell();
    const progress = vi.fn();
    shell.onUpdateProgress(progress);
    await flush();
    native.emit('moravine://cap-nhat', { phase: 'download', done: 10, total: 100 });
    expect(progress).toHaveBeenCalledExactlyOnceWith({ phase: 'download', done: 10, total: 100 });
  });

  it('has no updates in a browser', async () => {
    const { shell } = inBrowser();
    await expect(shell.updateCheck()).rejects.toBe(NO_SHELL);
    await expect(shell.updateInstall()).rejects.toBe(NO_SHELL);
    await expect(shell.updateSetInRoom(true)).resolves.toBeUndefined();
    expect(shell.onUpdateProgress(vi.fn())).not.toThrow();
  });
});

describe('focus bridge choice', () => {
  it('is none in a browser (the page bridges focus itself) and the native one in the shell', async () => {
    expect(inBrowser().shell.focusBridge).toBeUndefined();
    const { shell, native } = inShell();
    await shell.focusBridge!.lock();
    expect(native.calls.map(([cmd]) => cmd)).toEqual(['plugin:focus-lock|lock']);
  });
});

describe('default instance', () => {
  beforeEach(() => {
    vi.resetModules();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('lets the kit open links through the shell once installed', async () => {
    const sent: unknown[] = [];
    vi.stubGlobal('__WEFT_IPC__', {
      invoke: async (cmd: string, payload: unknown) => (sent.push([cmd, payload]), null),
      setEventSink: () => {},
    });
    const shell = await import('./shell');
    const kit = await import('@moravine/classroom-kit/logic/external-link');
    expect(shell.inShell).toBe(true);
    shell.installExternalLinkOpener();
    const click = { preventDefault: vi.fn() };
    kit.openExternalLink(click, 'https://example.org/');
    expect(click.preventDefault).toHaveBeenCalledOnce();
    expect(sent).toEqual([['open_link', { url: 'https://example.org/' }]]);
  });

  it('leaves links to the anchors in a browser', async () => {
    const shell = await import('./shell');
    const kit = await import('@moravine/classroom-kit/logic/external-link');
    expect(shell.inShell).toBe(false);
    shell.installExternalLinkOpener();
    const click = { preventDefault: vi.fn() };
    kit.openExternalLink(click, 'https://example.org/');
    expect(click.preventDefault).not.toHaveBeenCalled();
  });
});
