// Notices beside or above the board, and the connection banners.

import type { ReactNode } from 'react';
import { Icon } from '../../components/icon';
import { Spinner } from '../../components/spinner';
import type { OfflineKindName } from './offline-kind';
import type { Translate } from './texts';
import './student.css';

export interface NoticeBoxProps {
  /** A lane beside the board, a row above it, or a compact bar. */
  place: 'lane' | 'row' | 'bar';
  /** The full text of a bar, repeated in its title (its visible text may be cut). */
  title?: string;
  children?: ReactNode;
}

export function NoticeBox({ place, title, children }: NoticeBoxProps) {
  if (children == null || children === false) return null;
  return (
    <div className="bst-notices" data-place={place} title={place === 'bar' ? title : undefined}>
      {children}
    </div>
  );
}

export interface OfflineBannerProps {
  t: Translate;
  kind: OfflineKindName;
  /** Strokes waiting or being sent; 0 when only other changes are. */
  count: number;
  place?: NoticeBoxProps['place'];
}

/** The banner's sentence for a kind and whether ink is among what waits. */
export function offlineText(t: Translate, kind: OfflineKindName, count: number): string {
  switch (kind) {
    case 'offline':
      return t('netOffline');
    case 'sending':
      return t(count > 0 ? 'netSendingInk' : 'netSending');
    case 'waiting':
      return t(count > 0 ? 'netWaitingInk' : 'netWaiting');
    case 'full':
      return t('netFull');
  }
}

export function OfflineBanner({ t, kind, count, place = 'row' }: OfflineBannerProps) {
  const text = offlineText(t, kind, count);
  return (
    <div
      className="bst-banner"
      data-kind={kind}
      data-place={place}
      data-count={count}
      role={kind === 'full' ? 'alert' : 'status'}
      title={place === 'bar' ? text : undefined}
    >
      {kind === 'sending' ? <Spinner small /> : <Icon name={kind === 'full' ? 'ph-warning' : 'ph-wifi-slash'} small />}
      <span className="bst-banner-text">{text}</span>
    </div>
  );
}
