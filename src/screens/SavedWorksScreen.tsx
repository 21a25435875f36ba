// "Bài đã lưu": the student's saved own work, one card each (the viewer is
// not built yet).

import { useQuery } from '@apollo/client/react';
import { SAVED_WORKS } from '../api';
import { AppBar } from '../components/AppBar';
import { Button } from '../components/button';
import { Pattern } from '../components/pattern';
import { useT } from '../i18n';
import { failureOf } from '../lib/errors';
import { clock, dayParts, schoolToday } from '../lib/schedule';
import { DEVICE_NAME_MAX, clipText, clipTitle } from '@moravine/classroom-kit/logic/clip-text';
import { Icon, StatusPill } from '@moravine/classroom-kit/components/index';

export type SavedWorksStatus = 'ready' | 'error' | 'loading';

export function savedWorksStatus(hasData: boolean, failed: boolean): SavedWorksStatus {
  return hasData ? 'ready' : failed ? 'error' : 'loading';
}

export function SavedWorksScreen() {
  const t = useT();
  const q = useQuery(SAVED_WORKS, { fetchPolicy: 'cache-and-network' });
  const works = q.data?.savedWorks;
  const status = savedWorksStatus(!!works, !!q.error);
  return (
    <div className="screen" data-screen="S37">
      <AppBar screen="S37" />
      <main className="app-home">
        <h1>{t('s37.nav')}</h1>
        {status === 'loading' ? (
          <div className="saved-works" aria-busy="true">
            <span className="sr-only" role="status">
              {t('s37.loading')}
            </span>
            {[0, 1, 2].map((i) => (
              <div key={i} className="card card-skeleton" aria-hidden="true" />
            ))}
          </div>
        ) : null}
        {status === 'error' ? (
          <Pattern
            kind="error"
            title={t('s37.loadFail')}
            text={t(failureOf(q.error) === 'network' ? 's18.loadFailText' : 's18.server')}
            actions={
              <Button variant="primary" onClick={() => void q.refetch().catch(() => undefined)}>
                {t('retry')}
              </Button>
            }
          />
        ) : null}
        {works && works.length === 0 ? <Pattern kind="empty" title={t('s37.empty')} /> : null}
        {works && works.length > 0 ? (
          <ul className="saved-works">
            {works.map((w) => {
              const startsAt = Date.parse(w.startsAt);
              const date = Number.isFinite(startsAt) ? dayParts(schoolToday(startsAt)) : null;
              const savedAt = w.savedAt ? Date.parse(w.savedAt) : NaN;
              const others = w.pendingDeviceLabels.map((d) => clipText(d, DEVICE_NAME_MAX)).filter(Boolean);
              const cls = [clipTitle(w.subjectName), clipTitle(w.className)].filter(Boolean).join(' ');
              const meta = [cls, date ? `${date.weekday} ${date.date} · ${clock(startsAt)}` : null].filter(Boolean).join(' · ');
              return (
                <li key={w.workspaceId} className="saved-card card">
                  <div className="saved-art" aria-hidden="true">
                    <Icon name={others.length > 0 ? 'ph-wifi-slash' : 'ph-pencil-simple'} />
                  </div>
                  <div className="saved-body">
                    <h2 className="saved-title">{clipTitle(w.title) || clipTitle(w.subjectName)}</h2>
                    <p className="saved-meta">{meta}</p>
                    <div className="saved-foot">
                      <StatusPill tone="neutral" icon="ph-book-open">
                        {t('s37.pages', { count: w.pageCount })}
                      </StatusPill>
                      {others.length === 0 && Number.isFinite(savedAt) ? (
                        <StatusPill tone="success" icon="ph-check">
                          {t('s37.savedAt', { t: clock(savedAt) })}
                        </StatusPill>
                      ) : null}
                    </div>
                    {others.length > 0 ? <p className="saved-hint">{t('s37.otherDevice', { device: others.join(', ') })}</p> : null}
                  </div>
                </li>
              );
            })}
          </ul>
        ) : null}
      </main>
    </div>
  );
}
