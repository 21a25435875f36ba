// One saved work: its first page's picture, title, class, day and pages,
// and where it is saved; opened from its "Mở xem" button unless another
// device still holds parts of it.

import { useId, useRef, type Ref } from 'react';

import { Button, Icon, StatusPill } from '../../components/index';
import type { Translate } from '../screens/texts';
import { classLabel, otherDevicesText, savedCardState, savedClock, savedWhen, savedWorkTitle, type SavedWorkData } from './logic';
import { usePagePicture, type PictureSource } from './use-page-picture';

export interface SavedCardProps {
  work: SavedWorkData;
  t: Translate;
  pictures: PictureSource;
  onOpen(): void;
  openRef?: Ref<HTMLButtonElement>;
}

/** The line under a card's title. */
export function savedMeta(work: SavedWorkData, t: Translate): string {
  return [classLabel(work), savedWhen(work.startsAt), t('pages', { count: work.pageCount })].filter(Boolean).join(' · ');
}

export function SavedCard({ work, t, pictures, onOpen, openRef }: SavedCardProps) {
  const state = savedCardState(work);
  const title = savedWorkTitle(t, work.title);
  const saved = savedClock(work.savedAt);
  const hintId = useId();
  return (
    <li className="saved-work-card" data-part="saved-card" data-work={work.workspaceId} data-state={state}>
      <CardPicture work={work} pictures={pictures} disabled={state === 'disabled'} />
      <div className="saved-work-body">
        <h2 className="saved-work-title">{title}</h2>
        <p className="saved-work-meta" data-part="saved-meta">
          {savedMeta(work, t)}
        </p>
        <div className="saved-work-state" data-part="saved-state">
          {state === 'sending' ? (
            <StatusPill tone="primary" busy>
              {t('sendingPages', { count: work.localPendingPages })}
            </StatusPill>
          ) : state === 'default' && saved ? (
            <StatusPill tone="success" icon="ph-check">
              {t('savedAt', { t: saved })}
            </StatusPill>
          ) : null}
        </div>
        {state === 'disabled' ? (
          <p className="saved-work-hint" id={hintId} data-part="saved-hint">
            {t('otherDevice', { device: otherDevicesText(t, work.otherDevices) })}
          </p>
        ) : null}
        <Button
          variant="primary"
          student
          icon="ph-eye"
          data-part="saved-open"
          ref={openRef}
          disabled={state === 'disabled'}
          aria-label={state === 'disabled' ? undefined : t('openNamed', { title })}
          aria-describedby={state === 'disabled' ? hintId : undefined}
          onClick={onOpen}
        >
          {t('open')}
        </Button>
      </div>
    </li>
  );
}

function CardPicture({ work, pictures, disabled }: { work: SavedWorkData; pictures: PictureSource; disabled: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  // Parts of a disabled work are still on another device: no picture that would look complete.
  const picture = usePagePicture(box, work.workspaceId, disabled ? null : work.firstPageId, pictures);
  return (
    <div ref={box} className="saved-work-art" data-part="saved-picture" data-state={picture.kind} aria-hidden="true">
      {picture.kind === 'ready' ? <img src={picture.url} alt="" width={320} height={180} decoding="async" /> : null}
      {picture.kind === 'painting' ? <div className="saved-work-skeleton" /> : null}
      {disabled ? <Icon name="ph-cloud-slash" className="saved-work-off" /> : null}
    </div>
  );
}

