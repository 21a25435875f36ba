// The student's own work board for one stay: asked for until the school
// answers (every 5 s), then synced; on leaving, the sync keeps sending what
// is queued until nothing is pending or it closes, at the latest after 120 s.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { realTimers, watchUntil, type DrainTimers } from '@moravine/classroom-kit/room/drain';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import { CLOSE_SIGNED_OUT } from './session-board';

export const ENSURE_RETRY_MS = 5_000;
export const WORK_DRAIN_MS = 120_000;

export type WorkSync = Pick<BoardSync, 'start' | 'stop' | 'attach' | 'subscribe' | 'getState'>;

export interface WorkspaceDeps<B extends { id: string }, S extends WorkSync, C> {
  ensure(): Promise<B | null>;
  /** An earlier run's leftover drain of this board stops before the room connects. */
  stopDraining(boardId: string): void;
  createSync(board: B): S;
  /** The screen's controller over the sync; disposed on leaving. */
  makeController?(sync: S, board: B): C;
  disposeController?(c: C): void;
  sessionLost(reason: 'EXPIRED'): void;
  timers?: DrainTimers;
}

export interface WorkspaceView<B, S, C> {
  board: B | null;
  sync: S | null;
  controller: C | null;
}

export class Workspace<B extends { id: string }, S extends WorkSync, C = never> {
  private view: WorkspaceView<B, S, C> = { board: null, sync: null, controller: null };
  private retry: unknown = null;
  private left = false;
  private readonly listeners = new Set<() => void>();
  private readonly timers: DrainTimers;

  constructor(private readonly deps: WorkspaceDeps<B, S, C>) {
    this.timers = deps.timers ?? realTimers;
  }

  start(): void {
    if (this.left || this.view.sync || this.retry !== null) return;
    void this.attempt();
  }

  current(): WorkspaceView<B, S, C> {
    return this.view;
  }

  readonly subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  /** Leaving the stay: the controller goes at once, the sync once drained. */
  leave(): void {
    if (this.left) return;
    this.left = true;
    if (this.retry !== null) this.timers.clearTimeout(this.retry);
    this.retry = null;
    const { sync, controller } = this.view;
    if (controller !== null) this.deps.disposeController?.(controller);
    if (sync) watchUntil(sync as unknown as BoardSync, (s) => s.pending === 0 || s.status === 'closed', WORK_DRAIN_MS, this.timers, () => sync.stop());
    this.set({ board: null, sync: null, controller: null });
    this.listeners.clear();
  }

  private async attempt(): Promise<void> {
    let board: B | null = null;
    try {
      board = await this.deps.ensure();
    } catch {
      board = null;
    }
    if (this.left) return;
    if (!board) {
      this.retry = this.timers.setTimeout(() => {
        this.retry = null;
        if (!this.left) void this.attempt();
      }, ENSURE_RETRY_MS);
      return;
    }
    this.deps.stopDraining(board.id);
    const sync = this.deps.createSync(board);
    sync.attach({ onClosed: (code) => code === CLOSE_SIGNED_OUT && this.deps.sessionLost('EXPIRED') });
    sync.start();
    const controller = this.deps.makeController ? this.deps.makeController(sync, board) : null;
    this.set({ board, sync, controller });
  }

  private set(v: WorkspaceView<B, S, C>): void {
    this.view = v;
    for (const fn of [...this.listeners]) fn();
  }
}

/** The work board while `inRoom`; leaving the room (or the screen) starts the drain. */
export function useWorkspace<B extends { id: string }, S extends WorkSync, C>(inRoom: boolean, sessionId: string | null, deps: WorkspaceDeps<B, S, C>): WorkspaceView<B, S, C> {
  const latest = useRef(deps);
  latest.current = deps;
  const [ws, setWs] = useState<Workspace<B, S, C> | null>(null);
  useEffect(() => {
    if (!inRoom || !sessionId) return;
    const d = latest.current;
    const w = new Workspace<B, S, C>({ ...d, ensure: () => latest.current.ensure(), sessionLost: (r) => latest.current.sessionLost(r) });
    setWs(w);
    w.start();
    return () => {
      w.leave();
      setWs(null);
    };
  }, [inRoom, sessionId]);
  const none: WorkspaceView<B, S, C> = NONE as WorkspaceView<B, S, C>;
  return useSyncExternalStore(ws ? ws.subscribe : noSubscribe, () => (ws ? ws.current() : none));
}

const NONE: WorkspaceView<never, never, never> = { board: null, sync: null, controller: null };
const noSubscribe = () => () => {};
