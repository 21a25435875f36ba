// The student stage's small pieces: the preparing band, the pager, the way
// back to the teacher's page, the tab placeholder and the slide-link card.

import { useEffect, useState } from 'react';
import { Button } from '../../components/button';
import { Icon } from '../../components/icon';
import type { StageT } from './texts';
import './stage-ui.css';
import { useCardThumb } from './card-thumb';

export function PreparingBand({ t }: { t: StageT }) {
  return (
    <div className="stage-band" data-part="preparing-band" role="status">
      <Icon name="ph-hourglass" />
      <div>
        <strong>{t('preparingTitle')}</strong>
        <span>{t('preparingText')}</span>
      </div>
    </div>
  );
}

export function StudentPager({ t, label, prev, next, onFlip }: { t: StageT; label: string; prev: boolean; next: boolean; onFlip(step: 1 | -1): void }) {
  return (
    <nav className="stage-pager" data-part="student-pager" aria-label={t('pagerLabel')} data-disabled={!prev && !next ? '' : undefined}>
      <Button variant="ghost" icon="ph-caret-left" aria-label={t('pagerPrev')} disabled={!prev} onClick={() => onFlip(-1)} />
      <span aria-live="polite">{label}</span>
      <Button variant="ghost" icon="ph-caret-right" aria-label={t('pagerNext')} disabled={!next} onClick={() => onFlip(1)} />
    </nav>
  );
}

export function BackToTeacher({ t, onClick }: { t: StageT; onClick(): void }) {
  return (
    <Button variant="primary" icon="ph-monitor" className="stage-back" data-part="back-to-teacher" onClick={onClick}>
      {t('backToTeacher')}
    </Button>
  );
}

export type HoldKind = 'deleted' | 'failed' | 'opening';

export function TabHold({ t, kind, name, onRetry }: { t: StageT; kind: HoldKind; name: string; onRetry(): void }) {
  if (kind === 'deleted') {
    return (
      <div className="stage-hold" data-part="tab-hold" data-hold="deleted">
        <Icon name="ph-x-circle" />
        <p>{t('holdDeleted')}</p>
      </div>
    );
  }
  if (kind === 'failed') {
    return (
      <div className="stage-hold" data-part="tab-hold" data-hold="failed" role="alert">
        <Icon name="ph-warning-circle" />
        <p>
          <strong>{t('holdFailed', { name })}</strong>
        </p>
        <p>{t('holdFailedText')}</p>
        <Button icon="ph-arrow-clockwise" onClick={onRetry}>
          {t('holdRetry')}
        </Button>
      </div>
    );
  }
  return (
    <div className="stage-hold" data-part="tab-hold" data-hold="opening" data-boot-hold="">
      <span className="stage-spinner" aria-hidden="true" />
      <p>{t('holdOpening', { name })}</p>
    </div>
  );
}

const failedThumbs = new Set<string>();

/** A slide or file page a solution page or an inserted page belongs to: label and, when it loads, its picture. */
export function SlideLinkCard({ t, n, name, deck, thumb }: { t: StageT; n: number; name: string; deck: boolean; thumb: string | null }) {
  const label = name ? t(deck ? 'cardSlide' : 'cardPage', { n, name }) : t(deck ? 'cardSlideOnly' : 'cardPageOnly', { n });
  const src = useCardThumb(thumb);
  const [, setFailed] = useState(0);
  useEffect(() => setFailed(0), [src]);
  const show = !!src && !failedThumbs.has(src);
  return (
    <div className="stage-card" data-part="slide-link-card">
      {show ? (
        <img
          src={src}
          alt=""
          width={150}
          height={84}
          loading="lazy"
          onError={() => {
            failedThumbs.add(src);
            setFailed((x) => x + 1);
          }}
        />
      ) : null}
      <span className="stage-card-label" title={label}>
        {label}
      </span>
    </div>
  );
}
