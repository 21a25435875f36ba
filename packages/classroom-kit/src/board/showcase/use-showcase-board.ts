// The showcased work opened read-only while its screen shows it: opened when
// the screen mounts or the work changes, closed when it unmounts or changes.
// An opening that answers after the screen let go is closed at once, so no
// connection to a work nobody watches stays behind.

import { useEffect, useState } from 'react';
import type { BoardInit } from '../engine/init';

export interface ShowcaseOpened<S> {
  sync: S;
  initial: BoardInit;
  /** How the work's inserted photos load. */
  images?: { assetUrl: (assetId: string) => string; loadImage: (url: string) => Promise<unknown> };
}

export interface ShowcaseOpener<S> {
  open(boardId: string): Promise<ShowcaseOpened<S>>;
  close(sync: S): void;
}

export type ShowcaseBoard<S> = { status: 'none' } | { status: 'opening' } | { status: 'failed' } | ({ status: 'open' } & ShowcaseOpened<S>);

export function useShowcaseBoard<S>(workspaceId: string | null, opener: ShowcaseOpener<S> | null): ShowcaseBoard<S> {
  const [state, setState] = useState<{ id: string; board: ShowcaseBoard<S> } | null>(null);
  useEffect(() => {
    if (!workspaceId || !opener) return;
    let live = true;
    let opened: S | null = null;
    setState({ id: workspaceId, board: { status: 'opening' } });
    opener.open(workspaceId).then(
      (o) => {
        if (!live) {
          opener.close(o.sync);
          return;
        }
        opened = o.sync;
        setState({ id: workspaceId, board: { status: 'open', ...o } });
      },
      () => {
        if (live) setState({ id: workspaceId, board: { status: 'failed' } });
      },
    );
    return () => {
      live = false;
      if (opened !== null) opener.close(opened);
    };
  }, [workspaceId, opener]);
  if (!workspaceId || !opener) return { status: 'none' };
  // A work shown anew reads as opening until its own answer, never as the previous one.
  return state?.id === workspaceId ? state.board : { status: 'opening' };
}
