// The class board of a session while the student is in class: one sync per
// board id (a newer read of the same board never rebuilds it), stopped when
// the board goes, closes or the student leaves. The sync retries transient
// closes itself; only a final close reaches here and stops the board, and a
// close for a lost sign-in ends the session.
//
// Whether the board is shown comes from two roads: the GraphQL read and the
// live board sync. A read that went out before the latest live change can
// answer after it (the school hid and showed the board within the read's
// flight); such an answer is stale and leaves the shown state to the live
// one. Each read is stamped with the live-change count at its start.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { BoardSync, SyncHandlers, SyncState } from '@moravine/classroom-kit/board/sync';
import type { BoardFieldsFragment } from '../api';

export const CLOSE_SIGNED_OUT = 4401;

export type BoardSyncLike = Pick<BoardSync, 'start' | 'stop' | 'subscribe' | 'attach'> & { getState(): Pick<SyncState, 'hidden' | 'showcase'> };

export type BoardRead = Pick<BoardFieldsFragment, 'id' | 'sessionId' | 'visible' | 'closedAt'> & { pages: readonly unknown[] };

export interface SessionBoardDeps<B extends BoardRead = BoardRead, S extends BoardSyncLike = BoardSyncLike> {
  createSync(board: B): S;
  rememberBoardSession(boardId: string, sessionId: string): void;
  sessionLost(reason: 'EXPIRED'): void;
  /** The board stopped by a final close (not by leaving or a read). */
  closed(): void;
}

export interface SessionBoardView<B extends BoardRead = BoardRead, S extends BoardSyncLike = BoardSyncLike> {
  sync: S | null;
  /** The board as last read (while hidden it follows every read). */
  board: B | null;
  shown: boolean;
  /** Counts each change from shown to hidden. */
  hiddenSeq: number;
  /** The read has answered and a board that exists is built. */
  ready: boolean;
}

export interface BoardInputs<B> {
  /** undefined: not answered yet. */
  read: B | null | undefined;
  inRoom: boolean;
  /** The `lost` notice keeps the board while the rejoin runs. */
  holdForLost: boolean;
  /** `liveMark()` when the read went out; absent: as new as the latest live change. */
  readStamp?: number;
}

export class SessionBoard<B extends BoardRead = BoardRead, S extends BoardSyncLike = BoardSyncLike> {
  private sync: S | null = null;
  private board: B | null = null;
  private unsubscribe: (() => void) | null = null;
  private wasShown = false;
  private hiddenSeq = 0;
  private answered = false;
  /** Changes of the sync's hidden state heard so far. */
  private liveSeq = 0;
  private liveHidden: boolean | null = null;
  /** The stamp of the read whose `visible` counts. */
  private readStamp = 0;
  private readVisible = false;
  private view: SessionBoardView<B, S> = { sync: null, board: null, shown: false, hiddenSeq: 0, ready: false };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: SessionBoardDeps<B, S>) {}

  /** Stamp for a read about to go out. */
  liveMark(): number {
    return this.liveSeq;
  }

  update({ read, inRoom, holdForLost, readStamp }: BoardInputs<B>): void {
    if (read !== undefined) this.answered = true;
    const keep = holdForLost && this.sync !== null;
    if (!keep) {
      const closedNow = !!read?.closedAt && read.id === this.board?.id;
      if (!inRoom || read === null || (read && read.closedAt)) this.stop();
      else if (read && read.id !== this.board?.id) this.open(read);
      else if (read) this.board = read;
      if (read && this.board === read) this.noteRead(read, readStamp ?? this.liveSeq);
      this.recompute();
      if (closedNow) this.deps.closed();
      return;
    }
    this.recompute();
  }

  current(): SessionBoardView<B, S> {
    return this.view;
  }

  readonly subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  /**
   * Gives up the open sync without stopping it (the "lost" page holds it on);
   * later reads and leaving no longer touch it.
   */
  release(): S | null {
    const sync = this.sync;
    this.unsubscribe?.();
    this.unsubscribe = null;
    this.sync = null;
    this.board = null;
    this.recompute();
    return sync;
  }

  dispose(): void {
    this.stop();
    this.listeners.clear();
  }

  /** A read behind the latest live change does not say whether the board shows. */
  private noteRead(read: B, stamp: number): void {
    if (stamp < this.liveSeq) return;
    this.readStamp = stamp;
    this.readVisible = read.visible;
  }

  private open(read: B): void {
    this.stop();
    const sync = this.deps.createSync(read);
    this.sync = sync;
    this.board = read;
    // The new sync starts from this read.
    this.liveHidden = sync.getState().hidden;
    this.readStamp = this.liveSeq;
    this.readVisible = read.visible;
    this.deps.rememberBoardSession(read.id, read.sessionId);
    const onClosed: SyncHandlers['onClosed'] = (code) => {
      if (this.sync !== sync) return;
      if (code === CLOSE_SIGNED_OUT) return this.deps.sessionLost('EXPIRED');
      this.stop();
      this.recompute();
      this.deps.closed();
    };
    sync.attach({ onClosed });
    this.unsubscribe = sync.subscribe(() => this.recompute());
    sync.start();
  }

  private stop(): void {
    this.unsubscribe?.();
    this.unsubscribe = null;
    this.sync?.stop();
    this.sync = null;
    this.board = null;
  }

  private recompute(): void {
    const st = this.sync?.getState();
    if (st && this.liveHidden !== null && st.hidden !== this.liveHidden) this.liveSeq += 1;
    this.liveHidden = st ? st.hidden : null;
    const liveHidden = st?.hidden ?? false;
    // The live state alone once it changed after the read that counts went out.
    const hidden = this.readStamp < this.liveSeq ? liveHidden : !this.readVisible || liveHidden;
    const shown = this.sync !== null && (!hidden || !!st?.showcase);
    if (this.wasShown && !shown && this.sync !== null) this.hiddenSeq += 1;
    this.wasShown = shown;
    const ready = this.answered;
    const v = this.view;
    if (v.sync === this.sync && v.board === this.board && v.shown === shown && v.hiddenSeq === this.hiddenSeq && v.ready === ready) return;
    this.view = { sync: this.sync, board: this.board, shown, hiddenSeq: this.hiddenSeq, ready };
    for (const fn of [...this.listeners]) fn();
  }
}

/** The session board for the life of the room screen; the view re-renders on change. */
export function useSessionBoard<B extends BoardRead, S extends BoardSyncLike>(inputs: BoardInputs<B>, deps: SessionBoardDeps<B, S>): SessionBoardView<B, S> {
  return useSessionBoardHolder(inputs, deps).view;
}

/** The same, with the holder itself (to hand the sync over to the "lost" page). */
export function useSessionBoardHolder<B extends BoardRead, S extends BoardSyncLike>(
  inputs: BoardInputs<B>,
  deps: SessionBoardDeps<B, S>,
): { view: SessionBoardView<B, S>; holder: SessionBoard<B, S> } {
  const latest = useRef(deps);
  latest.current = deps;
  const [holder] = useState(
    () =>
      new SessionBoard<B, S>({
        createSync: (b) => latest.current.createSync(b),
        rememberBoardSession: (id, s) => latest.current.rememberBoardSession(id, s),
        sessionLost: (r) => latest.current.sessionLost(r),
        closed: () => latest.current.closed(),
      }),
  );
  useEffect(() => holder.update(inputs), [holder, inputs.read, inputs.inRoom, inputs.holdForLost, inputs.readStamp]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => () => holder.dispose(), [holder]);
  const view = useSyncExternalStore(holder.subscribe, () => holder.current());
  return { view, holder };
}
