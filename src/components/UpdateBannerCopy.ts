// What the update banner says and offers for each view of the store, as text
// keys of the app table; the component only lays it out.

import type { UpdateFields } from '../app/update-store';

export interface TextRef {
  key: string;
  params?: Record<string, string | number>;
}

export interface UpdateBannerCopy {
  title: TextRef;
  text: TextRef | null;
  /** Null: no bar. A null value is an indeterminate bar. */
  bar: { value: number | null } | null;
  /** The primary button, if any. */
  primary: { label: TextRef; icon?: string } | null;
  later: boolean;
  tone: 'info' | 'warning';
}

/** Whole percent of the download, capped at 100; null without a known size. */
export function percentOf(downloaded: number, total: number | null): number | null {
  if (total === null || !(total > 0)) return null;
  return Math.min(100, Math.floor((downloaded * 100) / total));
}

/** Null for the hidden view. */
export function updateBannerCopy(f: UpdateFields): UpdateBannerCopy | null {
  const version = f.version ?? '';
  const later = !f.forced;
  switch (f.view) {
    case 'hidden':
      return null;
    case 'available':
      return {
        title: { key: f.forced ? 'update.forced' : 'update.available', params: { version } },
        text: { key: f.forced ? 'update.forcedText' : 'update.availableText' },
        bar: null,
        primary: { label: { key: 'update.install' } },
        later,
        tone: 'info',
      };
    case 'downloading': {
      const percent = percentOf(f.downloaded, f.total);
      return {
        title: percent === null ? { key: 'update.downloading' } : { key: 'update.downloadingPercent', params: { percent } },
        text: null,
        bar: { value: percent },
        primary: null,
        later: false,
        tone: 'info',
      };
    }
    case 'installing':
      return { title: { key: 'update.installing', params: { version } }, text: null, bar: { value: 100 }, primary: null, later: false, tone: 'info' };
    case 'done':
      return { title: { key: 'update.done', params: { version } }, text: null, bar: { value: 100 }, primary: null, later: false, tone: 'info' };
    case 'error':
      return {
        title: { key: f.code === 'SIGNATURE_INVALID' ? 'update.signatureInvalid' : 'update.failed' },
        text: f.code === 'SIGNATURE_INVALID' ? null : { key: 'update.failedText' },
        bar: null,
        primary: { label: { key: 'retry' }, icon: 'ph-arrow-clockwise' },
        later,
        tone: 'warning',
      };
  }
}
