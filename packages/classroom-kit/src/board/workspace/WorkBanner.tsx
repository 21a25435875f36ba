// The work's own banner: offline (keep working, the work is on this
// device) or the local store full (drawing stops until the network is
// back). It takes the place of the room's notice over the work.

import { Icon } from '../../components/icon';
import type { WorkBanner as WorkBannerKind } from '../../logic/work-save';
import type { Translate } from '../screens/texts';
import './workspace.css';

export function WorkBanner({ kind, t, place = 'row' }: { kind: WorkBannerKind; t: Translate; place?: 'row' | 'bar' }) {
  if (kind === 'full') {
    return (
      <div className="work-banner" data-part="work-banner" data-kind="full" data-place={place} role="alert">
        <Icon name="ph-warning" small />
        <span className="work-banner-text">{t('fullBanner')}</span>
      </div>
    );
  }
  return (
    <div className="work-banner" data-part="work-banner" data-kind="offline" data-place={place} role="status" title={place === 'bar' ? `${t('offlineBanner')} ${t('offlineBannerSub')}` : undefined}>
      <Icon name="ph-wifi-slash" small />
      <span className="work-banner-text">
        <strong>{t('offlineBanner')}</strong> <span className="work-banner-sub">{t('offlineBannerSub')}</span>
      </span>
    </div>
  );
}
