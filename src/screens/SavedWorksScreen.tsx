// "Bài đã lưu": the student's saved own work, shown by the kit's list with
// its read-only viewer. This screen reads the list, knows what is still
// queued on this device and hands over the board readers and openers.

import { useApolloClient, useQuery } from '@apollo/client/react';
import { useEffect, useMemo, useState } from 'react';
import { ME, SAVED_WORKS } from '../api';
import { AppBar } from '../components/AppBar';
import { assetUrlResolver, backgroundUrlResolver, closeWorkViewer, collabFetchers, workViewer } from '../lib/collab';
import { deviceInfo } from '../lib/shell';
import { SavedWorks } from '@moravine/classroom-kit/board/saved';
import { savedWorksOf } from './saved-works/works';
import { useLocalPending } from './saved-works/use-local-pending';

export type SavedWorksStatus = 'ready' | 'error' | 'loading';

export function savedWorksStatus(hasData: boolean, failed: boolean): SavedWorksStatus {
  return hasData ? 'ready' : failed ? 'error' : 'loading';
}

/** This device's own name, as the server lists devices holding unsent parts. */
function useOwnLabel(): string | null {
  const [label, setLabel] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    deviceInfo().then(
      (d) => live && setLabel(d.label),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return label;
}

export function SavedWorksScreen() {
  const client = useApolloClient();
  const q = useQuery(SAVED_WORKS, { fetchPolicy: 'cache-and-network' });
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const rows = q.data?.savedWorks;
  const status = savedWorksStatus(!!rows, !!q.error);
  const pending = useLocalPending();
  const ownLabel = useOwnLabel();
  const works = useMemo(() => savedWorksOf(rows ?? [], ownLabel, pending), [rows, ownLabel, pending]);
  const boards = useMemo(() => {
    const asset = assetUrlResolver(client);
    return {
      fetchers: collabFetchers(),
      imageUrl: asset,
      pageBackground: async (workspaceId: string, pageId: string) => backgroundUrlResolver(client, workspaceId)(pageId, '').catch(() => null),
      open: workViewer(client),
    };
  }, [client]);
  const viewer = useMemo(() => ({ id: me?.id ?? '', name: me?.fullName ?? '' }), [me?.id, me?.fullName]);
  return (
    <div className="screen" data-screen="S37">
      <AppBar screen="S37" />
      <main className="app-home">
        <SavedWorks
          works={works}
          status={status}
          onRetry={() => void q.refetch().catch(() => undefined)}
          fetchers={boards.fetchers}
          imageUrl={boards.imageUrl}
          pageBackground={boards.pageBackground}
          open={boards.open}
          close={closeWorkViewer}
          viewer={viewer}
          language="VI"
        />
      </main>
    </div>
  );
}
