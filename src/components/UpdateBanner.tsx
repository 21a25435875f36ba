// The update offer on every screen: a banner at the top, or a blocking dialog
// when the release is forced. Hidden in a plain browser and on room screens,
// whose paths also tell the native side to refuse installs.

import { useLocation } from '@tanstack/react-router';
import { useEffect, useId, useLayoutEffect, useRef } from 'react';
import { Icon, trapTab } from '@moravine/classroom-kit/components/index';
import { inShell } from '../lib/shell';
import { useT } from '../i18n';
import { isRoomPath, reportInRoom, startUpdateSchedule, useUpdate } from '../app/update';
import type { StartSchedule } from '../app/update-schedule';
import type { UpdateFields, UpdateStore } from '../app/update-store';
import { Alert } from './alert';
import { Button } from './button';
import { updateBannerCopy, type TextRef } from './UpdateBannerCopy';
import './UpdateBanner.css';

export interface UpdateBannerViewProps {
  fields: UpdateFields;
  onInstall: () => void;
  onLater: () => void;
}

export function UpdateBannerView({ fields, onInstall, onLater }: UpdateBannerViewProps) {
  const t = useT();
  const copy = updateBannerCopy(fields);
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement>(null);
  const forced = copy !== null && fields.forced;
  // The dialog takes focus when it appears, so keys stay inside it.
  useLayoutEffect(() => {
    if (!forced) return;
    const box = boxRef.current;
    if (box && !box.contains(document.activeElement)) box.focus({ preventScroll: true });
  }, [forced]);
  if (!copy) return null;

  const say = (r: TextRef) => t(r.key, r.params);
  const bar = copy.bar && (
    <progress
      // Remounted between the two kinds: a removed value does not always make a bar indeterminate again.
      key={copy.bar.value === null ? 'indeterminate' : 'determinate'}
      className="update-bar"
      max={100}
      value={copy.bar.value ?? undefined}
      aria-label={t('update.progress')}
    />
  );
  const buttons = (copy.primary || copy.later) && (
    <>
      {copy.primary && (
        <Button variant="primary" icon={copy.primary.icon} onClick={onInstall}>
          {say(copy.primary.label)}
        </Button>
      )}
      {copy.later && (
        <Button variant="ghost" onClick={onLater}>
          {t('update.later')}
        </Button>
      )}
    </>
  );

  if (!forced) {
    return (
      <section className="update-banner" role="region" aria-label={t('update.region')} data-update={fields.view}>
        <Alert kind={copy.tone} title={say(copy.title)} text={copy.text && say(copy.text)} actions={buttons || undefined} />
        {bar}
      </section>
    );
  }
  return (
    <div className="update-scrim" data-update={fields.view}>
      <div
        ref={boxRef}
        className="update-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={(e) => {
          if (boxRef.current) trapTab(e, boxRef.current);
        }}
      >
        {copy.tone === 'warning' ? <Icon name="ph-warning" className="update-glyph" /> : <Icon name="ph-download-simple" className="update-glyph" />}
        <h2 id={titleId} className="update-dialog-title">
          {say(copy.title)}
        </h2>
        {copy.text && <p className="update-dialog-text">{say(copy.text)}</p>}
        {bar}
        {buttons && <div className="update-dialog-actions">{buttons}</div>}
      </div>
    </div>
  );
}

export interface UpdateBannerDeps {
  store: UpdateStore;
  startSchedule: StartSchedule;
  inShell: boolean;
  reportInRoom: (inRoom: boolean) => void;
}

/** The banner over given parts; the app mounts `UpdateBanner`. */
export function UpdateBannerFor({ store, startSchedule, inShell: shell, reportInRoom: tell }: UpdateBannerDeps) {
  const inRoom = useLocation({ select: (l) => isRoomPath(l.pathname) });
  const state = store();
  useEffect(() => startSchedule(), [startSchedule]);
  useEffect(() => {
    if (shell) tell(inRoom);
  }, [shell, inRoom, tell]);
  // Even a forced release waits until the student has left the room.
  if (!shell || inRoom) return null;
  return <UpdateBannerView fields={state} onInstall={() => void state.install()} onLater={state.later} />;
}

export function UpdateBanner() {
  return <UpdateBannerFor store={useUpdate} startSchedule={startUpdateSchedule} inShell={inShell} reportInRoom={reportInRoom} />;
}
