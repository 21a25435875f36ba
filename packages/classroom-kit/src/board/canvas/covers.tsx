// What shows over the board instead of the view controls: the page loading,
// a failed load with its retry, and the teacher's empty-page hint.

import type { CanvasText } from './texts';

export function LoadingCover({ t, n }: { t: CanvasText; n: number }) {
  return (
    <div className="board__cover board__cover--loading" role="status">
      <div className="board__skeleton brand-wait" aria-hidden="true" />
      <p>{t('loading', { n })}</p>
    </div>
  );
}

export function ErrorCover({ t, onRetry }: { t: CanvasText; onRetry: () => void }) {
  return (
    <div className="board__cover board__cover--error" role="alert">
      <p className="board__cover-title">{t('loadFailed')}</p>
      <p>{t('loadFailedText')}</p>
      <button type="button" onClick={onRetry}>
        {t('retry')}
      </button>
    </div>
  );
}

export function EmptyHint({ t }: { t: CanvasText }) {
  return (
    <div className="board__cover board__cover--empty" role="note">
      {t('emptyHint')}
    </div>
  );
}
