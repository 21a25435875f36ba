// Route "/j/$token": the token goes into the join store and leaves the
// address bar at once, so it is neither kept in the history nor sent on.

import { useParams, useNavigate } from '@tanstack/react-router';
import { useEffect } from 'react';
import { isJoinToken } from '@moravine/classroom-kit/join/model';
import { JOIN_PATH } from '../app/route-gates';
import { useJoinLink } from '../app/join';

/** What the address's token does to the store: a good one is opened, anything else clears it. */
export function takeJoinToken(raw: unknown): void {
  if (isJoinToken(raw)) useJoinLink.getState().open(raw);
  else useJoinLink.getState().clear();
}

export function JoinTokenScreen() {
  // The router hands the segment over percent-decoded.
  const token = useParams({ strict: false, select: (p: Record<string, unknown>) => p.token });
  const navigate = useNavigate();
  useEffect(() => {
    takeJoinToken(token);
    void navigate({ to: JOIN_PATH, replace: true });
  }, [token, navigate]);
  return null;
}
