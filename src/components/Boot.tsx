// The loading screen, the crash screen of a route and its console line.

import { useEffect, useState } from 'react';
import { bootCoverUp, holdBootUntilSlow, onBootCoverGone } from '@moravine/classroom-kit/logic/boot-cover';
import { useKeyringState } from '../app/keyring-status';
import type { KeyringStatus } from '../lib/keyring';
import { useT } from '../i18n';
import { Button } from './button';
import { Pattern } from './pattern';
import '../styles/boot.css';

/** The boot loader drawing, at the page's root so the entry page and this screen share it. */
export const BOOT_IMAGE_URL = '/brand-loader-wait.svg';
export const ROUTE_CRASH_PREFIX = '[route-crash]';

const reloadPage = () => window.location.reload();

export interface ReloadProps {
  /** What the reload button does; the page's reload unless told. */
  onReload?: () => void;
}

export interface BootProps extends ReloadProps {
  /** The shell's keyring state unless told. */
  keyringStatus?: KeyringStatus;
}

/**
 * Holds the boot cover while mounted. Under the cover it keeps the logo's
 * place empty (no second animation beneath the cover's); once the cover has
 * gone it shows the breathing logo. After 15 s it drops the cover and offers
 * a reload.
 */
export function Boot({ onReload = reloadPage, keyringStatus }: BootProps) {
  const t = useT();
  const [coverUp, setCoverUp] = useState(bootCoverUp);
  // Mounted with no cover over it: the screen fades in.
  const [late] = useState(() => !bootCoverUp());
  const [slow, setSlow] = useState(false);
  // The start waits on the keyring's unlock prompt, not on the network.
  const { waiting } = useKeyringState(keyringStatus);

  useEffect(() => {
    const off = onBootCoverGone(() => setCoverUp(false));
    if (!bootCoverUp()) setCoverUp(false);
    const release = holdBootUntilSlow(() => setSlow(true));
    return () => {
      off();
      release();
    };
  }, []);

  return (
    <div className="boot-screen" data-component="Boot" data-state={slow ? 'slow' : 'loading'} data-late={late || undefined}>
      {coverUp ? (
        <div className="boot-mark" data-placeholder="" aria-hidden="true" />
      ) : (
        <img className="boot-mark" src={BOOT_IMAGE_URL} width={472} height={259} alt="" aria-hidden="true" draggable={false} />
      )}
      <p className="boot-text" role="status">
        {t(waiting ? 'keyring.waiting' : 'boot.loading')}
      </p>
      {waiting && <p className="boot-text">{t('keyring.waitingText')}</p>}
      {slow && !waiting && (
        <>
          <p className="boot-text">{t('boot.slow')}</p>
          <Button variant="secondary" onClick={onReload}>
            {t('retry')}
          </Button>
        </>
      )}
    </div>
  );
}

/** Shown where a route's screen threw while rendering. */
export function RouteCrash({ onReload = reloadPage }: ReloadProps & { error?: unknown }) {
  const t = useT();
  return (
    <div className="boot-screen">
      <Pattern
        kind="error"
        title={t('crash.title')}
        text={t('crash.text')}
        actions={
          <Button variant="primary" onClick={onReload}>
            {t('crash.reload')}
          </Button>
        }
      />
    </div>
  );
}

export function logRouteCrash(error: unknown): void {
  console.error(ROUTE_CRASH_PREFIX, error);
}
