// What the device check and the lobby do with a `Step`, over the stores and
// the router. Navigation away always happens before a store is cleared:
// clearing first would send the student back to the device check.

import type { Banner, Step } from './entry-steps';
import type { LobbyTicket, RoomBlock, RoomNotice } from './lobby/store';
import type { RoomJoin } from './room';
import { seatAction } from './take-seat';

export interface EntryPorts {
  setJoin(join: RoomJoin): void;
  clearJoin(): void;
  setTicket(ticket: LobbyTicket): void;
  clearTicket(): void;
  setBlock(block: RoomBlock): void;
  clearBlock(): void;
  setNotice(notice: RoomNotice): void;
  rememberRejoinedAt?(at: string): void;
  /** Opens /lop/$subjectId. */
  openRoom(): void;
  goHome(banner?: Banner): void;
}

export interface CheckPorts extends EntryPorts {
  ask(deviceLabel: string): void;
  closeQuestion(): void;
  forceDevices(): void;
  showJoinError(kind: 'network' | 'server'): void;
}

/** The device check's effect of one step. */
export function applyCheckStep(step: Step, p: CheckPorts): void {
  switch (step.step) {
    case 'room':
      p.clearTicket();
      p.clearBlock();
      p.setJoin(step.join);
      p.closeQuestion();
      p.openRoom();
      return;
    case 'blocked':
      p.clearJoin();
      p.clearTicket();
      p.setBlock(step.block);
      p.openRoom();
      return;
    case 'lobby':
      p.clearJoin();
      p.setTicket(step.ticket);
      p.openRoom();
      return;
    case 'ask':
      p.ask(step.deviceLabel);
      return;
    case 'flash':
      p.goHome(step.banner);
      return;
    case 'deviceRequired':
      p.closeQuestion();
      p.forceDevices();
      return;
    case 'error':
      p.showJoinError(step.failure);
      return;
    case 'lobbyNeeded':
      p.showJoinError('server');
      return;
  }
}

export interface SeatPorts extends EntryPorts {
  setPhase(phase: 'waiting' | 'admitted'): void;
  rereadSession(): void;
  retryAfter(ms: number, attempt: number): void;
  /** Seat taking gave up after its retries (the lobby's retry band). */
  seatFailed?(): void;
}

/** The lobby's effect of one seat-taking answer. */
export function applySeatStep(step: Step, attempt: number, ticket: LobbyTicket, p: SeatPorts, r?: number): void {
  const a = seatAction(step, attempt, r);
  switch (a.kind) {
    case 'enter': {
      const e = ticket.entry;
      if (e.reason === 'LEFT_FOCUS') p.rememberRejoinedAt?.(e.leftAt ?? e.requestedAt);
      p.clearTicket();
      p.setJoin(a.step.join);
      p.setPhase('waiting');
      p.rereadSession();
      return;
    }
    case 'ended':
      p.setNotice({ kind: 'ended', home: true });
      return;
    case 'blocked':
      p.clearTicket();
      p.setBlock(a.step.block);
      return;
    case 'newTicket':
      p.setTicket(a.step.ticket);
      p.setPhase('waiting');
      return;
    case 'retry':
      p.retryAfter(a.afterMs, attempt + 1);
      return;
    case 'waiting':
      p.setPhase('waiting');
      if (a.gaveUp) p.seatFailed?.();
      return;
  }
}

/** Leaving the lobby on purpose: mark left and send, wait (briefly), go home, then clear. */
export async function leaveLobbyThenHome(leave: () => Promise<void>, goHome: () => unknown, clearTicket: () => void): Promise<void> {
  await leave();
  // The room screen must be gone before the ticket is: it would send the student to the device check.
  await goHome();
  clearTicket();
}

/** The student is gone from the session: no leave is sent, home with the banner, then clear. */
export async function lobbyGone(markLeft: () => void, goHome: () => unknown, clearTicket: () => void): Promise<void> {
  markLeft();
  await goHome();
  clearTicket();
}
