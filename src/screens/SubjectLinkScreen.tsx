// Route "/l/$slug": a subject link, followed for the signed-in student. It
// never switches school by itself and never lands anywhere but the device
// check of the subject or home with a banner.

import { useQuery } from '@apollo/client/react';
import { useNavigate, useParams } from '@tanstack/react-router';
import { useEffect, useRef, useState } from 'react';
import { ROOM_ENTRY } from '../api';
import { useSession } from '../app/router';
import { useLobbyStore } from '../app/lobby/store';
import { showInfoNotice } from '../app/store';
import { linkOutcome, otherSchoolNotice, type LinkOutcome } from '../app/subject-link';
import { HOME_PATH } from '../app/route-gates';
import { Boot } from '../components/Boot';
import { linkTarget } from '../lib/deep-link';

export function SubjectLinkScreen({ notify = showInfoNotice }: { notify?: (text: string) => void }) {
  const { slug = '' } = useParams({ strict: false }) as { slug?: string };
  const { me } = useSession();
  const navigate = useNavigate();
  // Read once: the link that brought us here, not one that arrives meanwhile.
  const [linkSchool] = useState(() => useLobbyStore.getState().linkSchool);
  useEffect(() => useLobbyStore.getState().setLinkSchool(null), []);

  const sessionCode = me?.school?.code ?? '';
  const target = linkTarget({ schoolCode: linkSchool ?? sessionCode, slug }, sessionCode);
  const toRoom = target.go === 'room';
  const entry = useQuery(ROOM_ENTRY, { variables: { slug }, fetchPolicy: 'network-only', skip: !toRoom });

  let outcome: LinkOutcome | null = null;
  if (!toRoom) outcome = { to: HOME_PATH, notice: otherSchoolNotice(me?.school?.name ?? sessionCode) };
  else if (entry.error) outcome = linkOutcome({ error: entry.error });
  else if (!entry.loading && entry.data) outcome = linkOutcome({ entry: entry.data.roomEntry });

  // Strict mode runs effects twice: one banner, one navigation.
  const done = useRef(false);
  useEffect(() => {
    if (!outcome || done.current) return;
    done.current = true;
    if (outcome.notice) notify(outcome.notice);
    void navigate({ to: outcome.to, replace: true });
  }, [outcome, notify, navigate]);

  // The loading screen while deciding, and while the navigation takes over.
  return <Boot />;
}
