// What the sign-in screens take from the shell and the machine; tests hand in their own.

import {
  askDeviceKey,
  bffAssetUrl,
  deviceInfo,
  rememberSchoolCode,
  rememberedSchoolCode,
  schoolWebAddress,
  setToken,
  type DeviceInfo,
} from '../lib/shell';
import { rememberRecentSchool, type RecentStorage } from '../lib/school-recent';
import { signOutEraser } from '../app/logout';

export interface AuthDeps {
  deviceInfo(): Promise<DeviceInfo>;
  /** The machine's key from the keychain, which every sign-in carries. */
  deviceKey(): Promise<string>;
  setToken(token: string | null): Promise<void>;
  rememberedSchoolCode(): string;
  rememberSchoolCode(code: string): void;
  schoolWebAddress(code: string): string;
  assetUrl(path: string | null | undefined): string | null;
  /** Undefined: the page's local storage. */
  recentStorage?: RecentStorage | null;
  now(): number;
}

const shellDeps: AuthDeps = {
  deviceInfo: () => deviceInfo(),
  deviceKey: () => askDeviceKey(),
  // A sign-out whose delete is still being retried must not remove this token.
  setToken: (t) => {
    if (t) signOutEraser.supersede();
    return setToken(t);
  },
  rememberedSchoolCode: () => rememberedSchoolCode(),
  rememberSchoolCode: (c) => rememberSchoolCode(c),
  schoolWebAddress: (c) => schoolWebAddress(c),
  assetUrl: (p) => bffAssetUrl(p),
  now: () => Date.now(),
};

export function authDeps(given?: Partial<AuthDeps>): AuthDeps {
  return given ? { ...shellDeps, ...given } : shellDeps;
}

/** The last accepted code, and the school first among the recent ones. */
export function rememberSchool(deps: AuthDeps, code: string, name: string | null | undefined, logo: string | null): void {
  try {
    deps.rememberSchoolCode(code);
  } catch {
    // Only tomorrow's shortcut is lost.
  }
  rememberRecentSchool(code, name, logo, deps.recentStorage);
}
