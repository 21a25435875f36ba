// The home of a session opened through a join link: just the one lesson.

import { useEffect, useRef, useState } from 'react';
import { useQuery } from '@apollo/client/react';
import { useNavigate } from '@tanstack/react-router';
import { ME } from '../api';
import { useCardSession } from '../app/card-session';
import { lessonOf, useJoinLink } from '../app/join';
import { useLogout } from '../app/logout';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { useT } from '../i18n';
import { getLinkScope, type LinkScope } from '../lib/shell';
import { useOneTimeBanner } from './my-day-hooks';
import { clipTitle } from '@moravine/classroom-kit/logic/clip-text';
import '../components/home.css';

interface LinkLesson {
  subjectId: string;
  sessionId: string;
  lesson: string;
}

/** The stored scope when it is of this session, else the lesson entered in this window. */
export function linkLessonOf(
  sessionId: string | null | undefined,
  scope: LinkScope | null,
  entered: { sessionId: string; subjectId: string; target: { title: string; subjectName: string; className: string } } | null,
): LinkLesson | null {
  if (!sessionId) return null;
  if (scope && scope.sessionId === sessionId) return scope;
  if (entered && entered.sessionId === sessionId)
    return { subjectId: entered.subjectId, sessionId, lesson: lessonOf(entered.target) };
  return null;
}

export function LinkHomeScreen({ readScope = getLinkScope }: { readScope?: () => Promise<LinkScope | null> }) {
  const t = useT();
  const navigate = useNavigate();
  const sessionId = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me?.scopeSessionId ?? null;
  const entered = useJoinLink((s) => s.link?.entered ?? null);
  const [scope, setScope] = useState<LinkScope | null>(null);
  useEffect(() => {
    let live = true;
    readScope()
      .then((s) => live && setScope(s))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [readScope]);
  const lesson = linkLessonOf(sessionId, scope, entered);
  const flash = useOneTimeBanner(true);
  const { logout, busy } = useLogout();
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => heading.current?.focus(), []);

  const enter = (l: LinkLesson) => {
    useCardSession.getState().pick({ subjectId: l.subjectId, channelSessionId: l.sessionId });
    useJoinLink.getState().armAutoLobby(l.subjectId);
    void navigate({ to: '/lop/$subjectId/kiem-tra', params: { subjectId: l.subjectId } });
  };

  return (
    <main className="app-home app-link-home" data-screen="LinkHome">
      {flash ? <Alert kind={flash.kind} title={flash.title} text={flash.text} /> : null}
      <h1 ref={heading} tabIndex={-1}>
        {t('linkHome.title')}
      </h1>
      {lesson ? <p>{t('linkHome.text', { lesson: clipTitle(lesson.lesson) })}</p> : null}
      {lesson ? (
        <Button variant="primary" onClick={() => enter(lesson)}>
          {t('linkHome.enter')}
        </Button>
      ) : null}
      <Button variant="ghost" busy={busy} busyLabel={t('s18.signingOut')} onClick={logout}>
        {t('s18.signOut')}
      </Button>
    </main>
  );
}
