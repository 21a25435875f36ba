// The one place of the front end that knows whether it runs inside the
// desktop shell or in an ordinary browser (the school's web edition). Every
// answer below has both paths; other modules ask here instead of checking.

import { setExternalLinkOpener } from '@moravine/classroom-kit/logic/external-link';
import { NO_SHELL, hasShell, invoke, listen, listenSoon, type Ipc, type Unlisten } from './ipc';
import { browserDeviceLabel } from './device';
import { SCHOOL_CODE_PATTERN } from './deep-link';
import { createShellFocusBridge, type FocusBridge } from './focus-bridge';
import { encodeLinkScope, parseLinkScope, type LinkScope } from './link-scope';
import { createKeyringStatus, type KeyringStatus } from './keyring';
import { keychainSecrets, secretStorageKey, storageSecrets, type KeyValueStorage, type SecretStore } from './secrets';
import { buildSettings, type BuildSettings } from './settings';
import { cutText } from './text';
import { clipTitle } from '@moravine/classroom-kit/logic/clip-text';

export type { LinkScope } from './link-scope';
export { LESSON_MAX } from './link-scope';
export type { FocusBridge } from './focus-bridge';

export const GRAPHQL_URL: string = buildSettings.apiUrl;
export const RT_URL: string = buildSettings.rtUrl;

/** The collaboration socket sits beside the realtime one: ".../ws" becomes ".../collab". */
export function collabUrlOf(rtUrl: string): string {
  return rtUrl.replace(/^([^?]*)\/ws(?=\?|$)/, '$1/collab');
}

export const COLLAB_URL: string = collabUrlOf(RT_URL);
export const COLLAB_HTTP: string = GRAPHQL_URL.replace(/\/graphql$/, '/collab');

/** Sockets carry the token in their protocol list, not in a cookie. */
export const BEARER = true;

export const APP_TITLE = 'Moravine Student';
export const SIGNED_OUT_TTL_MS = 600_000;

export const DEVICE_LABEL_MAX = 60;
export const CLOSE_REQUESTED_EVENT = 'window://close-requested';
export const UPDATE_PROGRESS_EVENT = 'moravine://cap-nhat';

const MAIN_WINDOW = 'main';
const SCHOOL_CODE_KEY = 'moravine.edu.schoolCode';
const SIGNED_OUT_KEY = 'moravine.edu.signedOut';
const WATERMARK_KEY = 'moravine.edu.watermarkSeen.';
export const RT_PROTOCOL = 'moravine.rt.v1';
const COLLAB_PROTOCOL = 'moravine.collab.v1';

export type DevicePlatform = 'MACOS' | 'WINDOWS' | 'WEB';
export interface DeviceInfo {
  platform: DevicePlatform;
  label: string;
}
/**
 * Which room the page is in. "linux" is the Linux shell: it takes the generic
 * desktop paths (no system-settings button, no surface picker: the desktop
 * portal asks), while the device platform sent to the backend stays MACOS.
 */
export type RoomShell = 'macos' | 'windows' | 'linux' | 'safari' | 'browser';
export type ShareSurface = 'screen' | 'window';
export type PrivacyPane = 'mic' | 'cam' | 'both';
/** Answers true to keep the window open. */
export type CloseHandler = () => boolean | Promise<boolean>;

export interface Shell {
  readonly inShell: boolean;
  getToken(): Promise<string | null>;
  /** Null or "" signs out: the token and the link scope go. */
  setToken(token: string | null): Promise<void>;
  getLinkScope(): Promise<LinkScope | null>;
  setLinkScope(scope: LinkScope | null): Promise<void>;
  getDeviceKey(): Promise<string>;
  /** The same key for the student's own action (signing in): asks the keyring again after a dismissed prompt. */
  askDeviceKey(): Promise<string>;
  /** The keyring's prompt and the end of the last secret call (shell only; stays quiet in a browser). */
  readonly keyring: KeyringStatus;
  deviceInfo(): Promise<DeviceInfo>;
  bffAssetUrl(path: string | null | undefined): string | null;
  readonly roomShell: RoomShell;
  /** Only where the room offers its own screen/window choice (macOS shell). */
  readonly shareSurfacePicker?: (surface: ShareSurface) => void;
  readonly openPrivacySettings?: (which: PrivacyPane) => Promise<void>;
  readonly openExternalLink?: (href: string) => void;
  schoolWebAddress(code: string): string;
  hostSchoolCode(): string | null;
  webHostSchoolCode(): string;
  browserAuthHeadersNow(): Record<string, string> | null;
  rememberedSchoolCode(): string;
  rememberSchoolCode(code: string): void;
  rememberedSignedOut(now?: number): string | null;
  rememberSignedOut(reason: string | null, now?: number): void;
  watermarkSeen(accountId: string): boolean;
  markWatermarkSeen(accountId: string): void;
  /** The focus-lock plugin; only in the desktop shell (a browser's own bridge is full screen). */
  readonly focusBridge?: FocusBridge;
  /** The latest handler registered decides; the returned function removes it. */
  onWindowCloseRequested(handler: CloseHandler): Unlisten;
  setWindowTitle(title: string): void;
  updateCheck(): Promise<unknown>;
  updateInstall(): Promise<unknown>;
  updateSetInRoom(inRoom: boolean): Promise<void>;
  onUpdateProgress(callback: (progress: unknown) => void): Unlisten;
}

export interface ShellDeps {
  ipc: Ipc;
  storage: KeyValueStorage;
  crypto: { getRandomValues(bytes: Uint8Array): unknown };
  userAgent: string;
  settings: BuildSettings;
  location?: { href: string; hostname: string };
  document?: { title: string };
}

const noop = (): void => {};

export function isSafari(userAgent: string): boolean {
  return userAgent.includes('Safari/') && !/(?:Chrome|Chromium|CriOS|Edg|FxiOS|Firefox)\//.test(userAgent);
}

export function rtProtocols(token?: string | null): string[] {
  return token ? [`bearer.${token}`, RT_PROTOCOL] : [RT_PROTOCOL];
}

export function collabProtocols(token?: string | null): string[] {
  return token ? [`bearer.${token}`, COLLAB_PROTOCOL] : [COLLAB_PROTOCOL];
}

export function windowTitleOf(className: string): string {
  const cls = clipTitle(className);
  return cls === '' ? APP_TITLE : `${APP_TITLE} — ${cls}`;
}

function newDeviceKey(crypto: ShellDeps['crypto']): string {
  const bytes = new Uint8Array(32);
  crypto.getRandomValues(bytes);
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function createShell(deps: ShellDeps): Shell {
  const { ipc, storage, userAgent, settings, location } = deps;
  const inShell = ipc.hasShell();
  const keyring = createKeyringStatus();
  const secrets: SecretStore = inShell ? keychainSecrets(ipc, keyring) : storageSecrets(storage);

  // Non-secret notes: a broken storage reads as empty and drops writes.
  function readNote(key: string): string | null {
    try {
      return storage.getItem(key);
    } catch {
      return null;
    }
  }
  function writeNote(key: string, value: string | null): void {
    try {
      if (value === null) storage.removeItem(key);
      else storage.setItem(key, value);
    } catch {
      // nothing to do: the note is a convenience
    }
  }

  async function setToken(token: string | null): Promise<void> {
    if (token) return secrets.set('session-token', token);
    // The scope belongs to the signed-in student; losing it only costs a rejoin.
    const scopeGone = secrets.delete('link-scope').catch(noop);
    try {
      await secrets.delete('session-token');
    } finally {
      await scopeGone;
    }
  }

  async function getLinkScope(): Promise<LinkScope | null> {
    try {
      return parseLinkScope(await secrets.get('link-scope'));
    } catch {
      return null;
    }
  }

  async function setLinkScope(scope: LinkScope | null): Promise<void> {
    if (scope === null) return secrets.delete('link-scope');
    return secrets.set('link-scope', encodeLinkScope(scope));
  }

  // Shared by everyone asking during boot, so only one key is ever made. A
  // failed read must not pass for "no key yet": that would replace the
  // machine's key. On failure the next caller starts over.
  let deviceKey: Promise<string> | null = null;
  async function loadDeviceKey(ask: boolean): Promise<string> {
    const stored = await secrets.get('device-key', { ask });
    if (stored !== null) return stored;
    const made = newDeviceKey(deps.crypto);
    await secrets.set('device-key', made);
    return made;
  }
  function deviceKeyOf(ask: boolean): Promise<string> {
    deviceKey ??= loadDeviceKey(ask).catch((e: unknown) => {
      deviceKey = null;
      throw e;
    });
    return deviceKey;
  }

  async function deviceInfo(): Promise<DeviceInfo> {
    if (!inShell) return { platform: 'WEB', label: cutText(browserDeviceLabel(userAgent), DEVICE_LABEL_MAX) };
    const answer = await ipc.invoke<unknown>('device_info');
    const { platform, name } = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
    return {
      // The Linux build answers "linux" and is treated like the Mac one.
      platform: platform === 'windows' ? 'WINDOWS' : 'MACOS',
      label: cutText(typeof name === 'string' ? name : '', DEVICE_LABEL_MAX),
    };
  }

  function bffAssetUrl(path: string | null | undefined): string | null {
    if (!path) return null;
    if (!path.startsWith('/')) return path;
    try {
      const api = new URL(settings.apiUrl, location?.href ?? 'http://localhost/');
      return new URL(path, api.origin).href;
    } catch {
      return path;
    }
  }

  const roomShell: RoomShell = inShell
    ? /windows/i.test(userAgent)
      ? 'windows'
      : /\bLinux\b|\bX11\b/.test(userAgent) && !/\bAndroid\b/.test(userAgent)
        ? 'linux'
        : 'macos'
    : isSafari(userAgent)
      ? 'safari'
      : 'browser';

  function schoolWebAddress(code: string): string {
    const template = settings.classWebTemplate;
    if (!template) return `${code}.${settings.publicHostSuffix}`;
    return template
      .split('{org}')
      .join(code)
      .replace(/^https?:\/\//i, '')
      .replace(/\/$/, '');
  }

  function webHostSchoolCode(): string {
    if (inShell) return '';
    const host = (location?.hostname ?? '').toLowerCase();
    if (!host.endsWith(`.${settings.publicHostSuffix.toLowerCase()}`)) return '';
    const label = host.slice(0, host.indexOf('.'));
    return SCHOOL_CODE_PATTERN.test(label) ? label : '';
  }

  // For requests that cannot wait for a promise (beacons on page hide).
  function browserAuthHeadersNow(): Record<string, string> | null {
    if (inShell) return null;
    const token = readNote(secretStorageKey('session-token'));
    if (!token) return null;
    const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
    const key = readNote(secretStorageKey('device-key'));
    if (key) headers['X-Moravine-Device'] = key;
    return headers;
  }

  function rememberedSignedOut(now: number = Date.now()): string | null {
    const note = readNote(SIGNED_OUT_KEY);
    if (note === null) return null;
    const bar = note.lastIndexOf('|');
    const reason = bar < 0 ? '' : note.slice(0, bar);
    const time = bar < 0 ? '' : note.slice(bar + 1);
    if (reason === '' || !/^\d+$/.test(time) || now - Number(time) >= SIGNED_OUT_TTL_MS) {
      writeNote(SIGNED_OUT_KEY, null);
      return null;
    }
    return reason;
  }

  function rememberSignedOut(reason: string | null, now: number = Date.now()): void {
    writeNote(SIGNED_OUT_KEY, reason ? `${reason}|${Math.floor(now)}` : null);
  }

  // One native listener, however many screens registered; the newest handler
  // answers, and an older one takes over again when the newer goes.
  const closeHandlers: Array<{ handler: CloseHandler }> = [];
  let closeListener: Unlisten | null = null;
  let closing = false;

  async function onCloseRequest(): Promise<void> {
    // A second click while we are already leaving changes nothing.
    if (closing) return;
    closing = true;
    try {
      const current = closeHandlers[closeHandlers.length - 1];
      let keepOpen = false;
      if (current) {
        try {
          keepOpen = (await current.handler()) === true;
        } catch (e) {
          console.warn('[shell] close handler failed', e);
        }
      }
      // While we listen the shell leaves closing to us.
      if (!keepOpen) await ipc.invoke('plugin:window|destroy', { label: MAIN_WINDOW }).catch(noop);
    } finally {
      closing = false;
    }
  }

  function onWindowCloseRequested(handler: CloseHandler): Unlisten {
    if (!inShell) return noop;
    const entry = { handler };
    closeHandlers.push(entry);
    closeListener ??= ipc.listenSoon(CLOSE_REQUESTED_EVENT, () => void onCloseRequest());
    let removed = false;
    return () => {
      if (removed) return;
      removed = true;
      closeHandlers.splice(closeHandlers.indexOf(entry), 1);
      if (closeHandlers.length === 0) {
        closeListener?.();
        closeListener = null;
      }
    };
  }

  function setWindowTitle(title: string): void {
    if (inShell) {
      ipc.invoke('plugin:window|set_title', { label: MAIN_WINDOW, value: title }).catch(noop);
    } else if (deps.document) {
      deps.document.title = title;
    }
  }

  const shellOnly: Pick<Shell, 'shareSurfacePicker' | 'openPrivacySettings' | 'openExternalLink'> = inShell
    ? {
        ...(roomShell === 'macos' && {
          shareSurfacePicker: (surface: ShareSurface) => {
            ipc.invoke('share_surface', { surface }).catch(noop);
          },
        }),
        // Linux has no privacy panes to open: its alert shows no settings button.
        ...(roomShell !== 'linux' && {
          openPrivacySettings: (which: PrivacyPane) => ipc.invoke('open_privacy_settings', { which }).then(noop),
        }),
        openExternalLink: (href: string) => {
          ipc.invoke('open_link', { url: href }).catch(noop);
        },
      }
    : {};

  return {
    inShell,
    getToken: () => secrets.get('session-token'),
    setToken,
    getLinkScope,
    setLinkScope,
    getDeviceKey: () => deviceKeyOf(false),
    askDeviceKey: () => deviceKeyOf(true),
    keyring,
    deviceInfo,
    bffAssetUrl,
    roomShell,
    ...shellOnly,
    schoolWebAddress,
    hostSchoolCode: () => null,
    webHostSchoolCode,
    browserAuthHeadersNow,
    rememberedSchoolCode: () => readNote(SCHOOL_CODE_KEY) ?? '',
    rememberSchoolCode: (code) => writeNote(SCHOOL_CODE_KEY, code === '' ? null : code),
    rememberedSignedOut,
    rememberSignedOut,
    watermarkSeen: (accountId) => readNote(WATERMARK_KEY + accountId) === '1',
    markWatermarkSeen: (accountId) => writeNote(WATERMARK_KEY + accountId, '1'),
    ...(inShell && { focusBridge: createShellFocusBridge(ipc) }),
    onWindowCloseRequested,
    setWindowTitle,
    updateCheck: () => (inShell ? ipc.invoke('update_check') : Promise.reject(NO_SHELL)),
    updateInstall: () => (inShell ? ipc.invoke('update_install') : Promise.reject(NO_SHELL)),
    updateSetInRoom: async (inRoom) => {
      if (inShell) await ipc.invoke('update_set_in_room', { inRoom });
    },
    onUpdateProgress: (callback) => (inShell ? ipc.listenSoon(UPDATE_PROGRESS_EVENT, callback) : noop),
  };
}

// localStorage itself may throw on access (storage disabled), so reach it
// only when used; createShell then sees an ordinary failing storage.
const pageStorage: KeyValueStorage = {
  getItem: (key) => globalThis.localStorage.getItem(key),
  setItem: (key, value) => globalThis.localStorage.setItem(key, value),
  removeItem: (key) => globalThis.localStorage.removeItem(key),
};

const shell: Shell = createShell({
  ipc: { hasShell, invoke, listen, listenSoon },
  storage: pageStorage,
  crypto: globalThis.crypto,
  userAgent: globalThis.navigator?.userAgent ?? '',
  settings: buildSettings,
  location: globalThis.location,
  document: globalThis.document,
});

export const inShell = shell.inShell;
export const getToken = shell.getToken;
export const setToken = shell.setToken;
export const getLinkScope = shell.getLinkScope;
export const setLinkScope = shell.setLinkScope;
export const getDeviceKey = shell.getDeviceKey;
export const askDeviceKey = shell.askDeviceKey;
export const keyring = shell.keyring;
export const deviceInfo = shell.deviceInfo;
export const bffAssetUrl = shell.bffAssetUrl;
export const roomShell = shell.roomShell;
export const shareSurfacePicker = shell.shareSurfacePicker;
export const openPrivacySettings = shell.openPrivacySettings;
export const openExternalLink = shell.openExternalLink;
export const schoolWebAddress = shell.schoolWebAddress;
export const hostSchoolCode = shell.hostSchoolCode;
export const webHostSchoolCode = shell.webHostSchoolCode;
export const browserAuthHeadersNow = shell.browserAuthHeadersNow;
export const rememberedSchoolCode = shell.rememberedSchoolCode;
export const rememberSchoolCode = shell.rememberSchoolCode;
export const rememberedSignedOut = shell.rememberedSignedOut;
export const rememberSignedOut = shell.rememberSignedOut;
export const watermarkSeen = shell.watermarkSeen;
export const markWatermarkSeen = shell.markWatermarkSeen;
export const focusBridge = shell.focusBridge;
export const onWindowCloseRequested = shell.onWindowCloseRequested;
export const setWindowTitle = shell.setWindowTitle;
export const updateCheck = shell.updateCheck;
export const updateInstall = shell.updateInstall;
export const updateSetInRoom = shell.updateSetInRoom;
export const onUpdateProgress = shell.onUpdateProgress;

/**
 * Lets the kit open outside links (chat, lesson material) through the shell,
 * so they reach the student's browser instead of a new shell window. In a
 * browser the kit's anchors open them as usual. Boot code calls this once.
 */
export function installExternalLinkOpener(): void {
  setExternalLinkOpener(openExternalLink ?? null);
}
