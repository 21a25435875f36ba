// The home screens' bar: school, navigation, the student and signing out.

import { useEffect } from 'react';
import { Link } from '@tanstack/react-router';
import { useApolloClient, useQuery } from '@apollo/client/react';
import { ME } from '../api';
import { useT } from '../i18n';
import { useLogout } from '../app/logout';
import { clipPerson, clipTitle, firstCharacter } from '@moravine/classroom-kit/logic/clip-text';
import { Button } from './button';
import './home.css';

export type AppBarScreen = 'S18' | 'S37' | 'S89';

function initialsOf(fullName: string): string {
  const words = fullName.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '';
  const picked = words.length === 1 ? [words[0]!] : [words[0]!, words[words.length - 1]!];
  return picked.map((w) => firstCharacter(w).toLocaleUpperCase('vi')).join('');
}

export function AppBar({ screen }: { screen: AppBarScreen }) {
  const t = useT();
  const client = useApolloClient();
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const { logout, busy } = useLogout();
  useEffect(() => {
    // Own work left unsent by an earlier run goes out now. The drain brings
    // board sync with it, so it is fetched here rather than with the entry.
    void import('../lib/collab/board').then((c) => c.flushPendingWork(client)).catch(() => undefined);
  }, [client]);
  const full = me?.fullName ?? '';
  const name = clipPerson(full);
  const school = clipTitle(me?.school.name);
  return (
    <header className="app-bar" data-component="AppBar">
      <span className="app-bar-school" title={school || undefined}>
        {school}
      </span>
      <nav aria-label={t('s18.nav')}>
        <Link to="/" aria-current={screen === 'S18' ? 'page' : undefined}>
          {t('s18.title')}
        </Link>
        <Link to="/bai-da-luu" aria-current={screen === 'S37' ? 'page' : undefined}>
          {t('s37.nav')}
        </Link>
      </nav>
      <span className="app-bar-me">
        <span className="app-bar-initials" aria-hidden="true">
          {initialsOf(full)}
        </span>
        <span className="app-bar-name" title={name || undefined}>
          {name}
        </span>
      </span>
      <Button variant="ghost" busy={busy} busyLabel={t('s18.signingOut')} onClick={logout}>
        {t('s18.signOut')}
      </Button>
    </header>
  );
}
