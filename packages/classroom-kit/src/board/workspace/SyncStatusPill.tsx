// The save pill of the top bar: saved, still sending, kept on this device
// while offline, or not sent although the server answers (with a retry).

import { Button } from '../../components/button';
import { StatusPill } from '../../components/status-pill';
import type { WorkPill } from '../../logic/work-save';
import type { Translate } from '../screens/texts';
import './workspace.css';

export interface SyncStatusPillProps {
  pill: WorkPill | null;
  /** Pages still to send, when known. */
  pages?: number | null;
  t: Translate;
  onRetry?: () => void;
}

export function SyncStatusPill({ pill, pages, t, onRetry }: SyncStatusPillProps) {
  if (!pill) return null;
  return (
    <span className="work-save" data-part="work-save" data-pill={pill}>
      {pill === 'saved' ? (
        <StatusPill tone="success" icon="ph-check-circle">
          {t('saved')}
        </StatusPill>
      ) : pill === 'sending' ? (
        <StatusPill tone="primary" busy>
          {pages ? t('sendingPages', { count: pages }) : t('sending')}
        </StatusPill>
      ) : pill === 'offline' ? (
        <StatusPill tone="warning" icon="ph-wifi-slash">
          {t('offline')}
        </StatusPill>
      ) : (
        <>
          <StatusPill tone="danger" icon="ph-warning">
            {t('failed')}
          </StatusPill>
          {onRetry ? (
            <Button variant="secondary" student data-part="work-save-retry" onClick={onRetry}>
              {t('retry')}
            </Button>
          ) : null}
        </>
      )}
    </span>
  );
}
