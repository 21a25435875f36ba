// "Bài đã lưu": the student's saved own work, for now as a plain list.

import { useQuery } from '@apollo/client/react';
import { SAVED_WORKS } from '../api';
import { AppBar } from '../components/AppBar';
import { Button } from '../components/button';
import { Pattern } from '../components/pattern';
import { useT } from '../i18n';
import { failureOf } from '../lib/errors';
import { clock, dayParts, schoolToday } from '../lib/schedule';
import { clipTitle } from '@moravine/classroom-kit/logic/clip-text';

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
        {status === 'loading' ? <p role="status">{t('s18.scheduleLoading')}</p> : null}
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
              return (
                <li key={w.workspaceId}>
                  <strong>{clipTitle(w.title) || clipTitle(w.subjectName)}</strong> · {clipTitle(w.className)}
                  {date ? ` — ${date.weekday} ${date.date} ${clock(startsAt)}` : null}
                </li>
              );
            })}
          </ul>
        ) : null}
      </main>
    </div>
  );
}
