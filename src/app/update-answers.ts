// What the native update service answers and reports, read defensively: the
// bridge hands over whatever arrived, and a shape we do not know must not
// move the banner.

export const UPDATE_ERROR_CODES = [
  'UPDATE_BLOCKED_IN_ROOM',
  'CHECK_FAILED',
  'DOWNLOAD_FAILED',
  'SIGNATURE_INVALID',
  'INSTALL_FAILED',
] as const;
export type UpdateErrorCode = (typeof UPDATE_ERROR_CODES)[number];

export const UPDATE_PHASES = ['checking', 'downloading', 'installing', 'success', 'error', 'blocked'] as const;
export type UpdatePhase = (typeof UPDATE_PHASES)[number];

export type UpdateCheckResult =
  | { status: 'DISABLED' }
  | { status: 'NO_UPDATE'; currentVersion: string }
  | { status: 'UPDATE_AVAILABLE'; currentVersion: string; version: string; notes: string | null; forceUpdate: boolean }
  | { status: 'ERROR'; code: UpdateErrorCode };

export type UpdateInstallResult =
  | { status: 'DISABLED' }
  | { status: 'UPDATE_BLOCKED_IN_ROOM' }
  | { status: 'NO_UPDATE' }
  | { status: 'ALREADY_INSTALLING' }
  | { status: 'ERROR'; code: UpdateErrorCode }
  | { status: 'INSTALLED'; version: string };

export interface UpdateProgress {
  phase: UpdatePhase;
  version: string | null;
  downloaded: number;
  total: number | null;
  code: UpdateErrorCode | null;
}

type Fields = Record<string, unknown>;

const fieldsOf = (v: unknown): Fields | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Fields) : null);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const count = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : null);

export function isUpdateErrorCode(v: unknown): v is UpdateErrorCode {
  return (UPDATE_ERROR_CODES as readonly unknown[]).includes(v);
}

// An ERROR answer always carries a code; an unknown one is still a failure.
const codeOf = (v: unknown): UpdateErrorCode => (isUpdateErrorCode(v) ? v : 'CHECK_FAILED');

/** The check's answer, or null when it is not one. */
export function checkResultOf(answer: unknown): UpdateCheckResult | null {
  const a = fieldsOf(answer);
  switch (a?.status) {
    case 'DISABLED':
      return { status: 'DISABLED' };
    case 'NO_UPDATE':
      return { status: 'NO_UPDATE', currentVersion: text(a.currentVersion) };
    case 'UPDATE_AVAILABLE':
      if (typeof a.version !== 'string' || a.version === '') return null;
      return {
        status: 'UPDATE_AVAILABLE',
        currentVersion: text(a.currentVersion),
        version: a.version,
        notes: typeof a.notes === 'string' ? a.notes : null,
        forceUpdate: a.forceUpdate === true,
      };
    case 'ERROR':
      return { status: 'ERROR', code: codeOf(a.code) };
    default:
      return null;
  }
}

/** The install's answer, or null when it is not one. */
export function installResultOf(answer: unknown): UpdateInstallResult | null {
  const a = fieldsOf(answer);
  switch (a?.status) {
    case 'DISABLED':
    case 'UPDATE_BLOCKED_IN_ROOM':
    case 'NO_UPDATE':
    case 'ALREADY_INSTALLING':
      return { status: a.status };
    case 'ERROR':
      return { status: 'ERROR', code: isUpdateErrorCode(a.code) ? a.code : 'INSTALL_FAILED' };
    case 'INSTALLED':
      return { status: 'INSTALLED', version: text(a.version) };
    default:
      return null;
  }
}

/** A progress event's payload, or null when it is not one. */
export function progressOf(payload: unknown): UpdateProgress | null {
  const p = fieldsOf(payload);
  if (!p || !(UPDATE_PHASES as readonly unknown[]).includes(p.phase)) return null;
  return {
    phase: p.phase as UpdatePhase,
    version: typeof p.version === 'string' && p.version !== '' ? p.version : null,
    downloaded: count(p.downloaded) ?? 0,
    total: count(p.total),
    code: isUpdateErrorCode(p.code) ? p.code : null,
  };
}
