// The blocked screens' answers to an ask (the locked class's "Xin vào lớp",
// the removed screen's "Vào lại"), over the stores. The block is cleared only in the same
// store update that stores the ticket, or after the join is stored or the
// page has left: a moment with neither would open the device check.

import { jitteredMs } from '@moravine/classroom-kit/logic/rt-pacing';
import { realTimers, type Timers } from '@moravine/classroom-kit/logic/reconnect';
import type { Step } from './entry-steps';
import { useLobbyStore, without, type LobbyTicket, type RoomBlock } from './lobby/store';
import { useRoomStore, type RoomJoin } from './room';

export const LOCK_POLL_MS = 4_000;

/** The pace of a failed first room-entry read on a blocked screen. */
export function entryRetryMs(r: number = Math.random()): number {
  return jitteredMs(LOCK_POLL_MS, r);
}

/**
 * Reads until there is an answer: a failed or empty read is tried again on
 * the lock poll's jittered pace, so the boot cover never stays up for good.
 * Gives the cancel.
 */
export function readUntilAnswered<T>(read: () => Promise<T | null | undefined>, onAnswer: (v: T) => void, o: { timers?: Timers; random?: () => number } = {}): () => void {
  const timers = o.timers ?? realTimers;
  let live = true;
  let timer: unknown = null;
  const again = () => {
    if (live) timer = timers.setTimeout(once, entryRetryMs((o.random ?? Math.random)()));
  };
  const once = () => {
    timer = null;
    read().then((v) => {
      if (!live) return;
      if (v === null || v === undefined) again();
      else onAnswer(v);
    }, again);
  };
  once();
  return () => {
    live = false;
    if (timer !== null) timers.clearTimeout(timer);
  };
}

export interface BlockedPorts {
  setJoin(join: RoomJoin): void;
  /** Clears ticket and block together. */
  clearTicketAndBlock(): void;
  /** Stores the ticket and clears the block in one update. */
  ticketForBlock(ticket: LobbyTicket): void;
  setBlock(block: RoomBlock): void;
  clearBlock(): void;
  goHome(): Promise<unknown> | unknown;
}

export type BlockedResult = 'class' | 'lobby' | 'expired' | 'stillLocked' | 'home' | 'failed';

export async function applyBlockedStep(step: Step, block: RoomBlock, p: BlockedPorts): Promise<BlockedResult> {
  switch (step.step) {
    case 'room':
      p.setJoin(step.join);
      p.clearTicketAndBlock();
      return 'class';
    case 'lobby':
      p.ticketForBlock(step.ticket);
      return 'lobby';
    case 'blocked':
      if (step.block === 'REMOVED') {
        if (block !== 'REMOVED') p.setBlock('REMOVED');
        // Only this definite answer says the pass ran out.
        return 'expired';
      }
      if (block !== 'ROOM_LOCKED') p.setBlock('ROOM_LOCKED');
      return 'stillLocked';
    case 'flash':
      await p.goHome();
      p.clearBlock();
      return 'home';
    default:
      return 'failed';
  }
}

/** The stores behind `BlockedPorts`. */
export function storeBlockedPorts(subjectId: string, goHome: () => Promise<unknown> | unknown): BlockedPorts {
  return {
    setJoin: (join) => useRoomStore.getState().setJoin(subjectId, join),
    clearTicketAndBlock: () => useLobbyStore.setState((s) => ({ lobbies: without(s.lobbies, subjectId), blocks: without(s.blocks, subjectId) })),
    ticketForBlock: (ticket) => useLobbyStore.setState((s) => ({ lobbies: { ...s.lobbies, [subjectId]: ticket }, blocks: without(s.blocks, subjectId) })),
    setBlock: (b) => useLobbyStore.getState().setBlock(subjectId, b),
    clearBlock: () => useLobbyStore.getState().clearBlock(subjectId),
    goHome,
  };
}

/** Leaving a blocked screen for home: navigate first, clear after. */
export async function leaveBlocked(goHome: () => Promise<unknown> | unknown, clearBlock: () => void): Promise<void> {
  await goHome();
  clearBlock();
}
