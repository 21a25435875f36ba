// The update banner in one of its states (`?state=`, the offer by default),
// and the forced release's dialog (`?state=forced`), as a screen shows them.
import { UpdateBannerView } from '../../components/UpdateBanner';
import { initI18n } from '../../i18n';
import { INITIAL_UPDATE, type UpdateFields } from '../../app/update-store';

initI18n();

export const UPDATE_STATES: Record<string, Partial<UpdateFields>> = {
  available: { view: 'available', version: '1.4.0' },
  downloading: { view: 'downloading', version: '1.4.0', downloaded: 42, total: 100 },
  error: { view: 'error', version: '1.4.0', code: 'DOWNLOAD_FAILED' },
  forced: { view: 'available', version: '1.4.0', forced: true },
};

export function UpdateSection() {
  const state = new URLSearchParams(location.search).get('state') ?? 'available';
  const fields = { ...INITIAL_UPDATE, ...(UPDATE_STATES[state] ?? UPDATE_STATES.available) };
  return (
    <div className="lab-grid" data-update-state={state}>
      <UpdateBannerView fields={fields} onInstall={() => {}} onLater={() => {}} />
    </div>
  );
}
