// Types shared by the op fold and its parts. fold.ts re-exports the public ones.

import type { Op, RejectReason, Showcase } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BoardState } from './board-state';

export interface Actor {
  uid: string;
  /** Teacher or assistant of the session. */
  staff: boolean;
  /** This connection's can_write. */
  canWrite: boolean;
  /** Made by the server itself (control API): may use server-only kinds and fields. */
  system?: boolean;
}

export interface FoldEnv {
  /** Server clock, ms. */
  now: number;
  /** The seq the op gets if committed (board head + 1). */
  seq: number;
  /** Arrives as a late flush (flush-only connection, or made before the group ended). */
  late: boolean;
  /** op.sent_ms on the server clock; null when sent_ms is 0. */
  sentAt: number | null;
  /** Teachers and assistants of the session. */
  staffUids: ReadonlySet<string>;
  /** Other boards: the workspace of a showcase, stage sources, media tabs, linked slides. */
  lookupBoard?: (id: string) => BoardState | undefined;
  /** Open screen shares by share id; without it a share source is taken as sent. */
  lookupShare?: (shareId: string) => { screenBoardId: string; uid: string } | undefined;
}

/** What the connection hub must do beyond answering and broadcasting the op. */
export type BoardEffect =
  /** board.perm changed (version raised): PermChanged with each connection's own can_write to every connection. */
  | { kind: 'perm' }
  /**
   * SetBoardVisible. On a sub-board that became hidden, students' connections
   * close with 4411; on the class board it is only a flag for HelloOk.
   */
  | { kind: 'visibility'; hidden: boolean }
  /**
   * The work shown to the class changed. before/after: workspace board ids
   * (null = none). When before is set and differs from after, viewers of
   * before close with 4410. Both workspaces take the new state into their
   * perm through showcasePerm, which raises their version (PermChanged there).
   */
  | { kind: 'showcase'; before: string | null; after: string | null; showcase: Showcase | null }
  /**
   * The stage source changed. before/after: the projected board id ('' =
   * this board). Students viewing a screen board that is no longer
   * projected close with 4411.
   */
  | { kind: 'stage'; before: string; after: string }
  /** Board options changed: the next Heartbeat carries the new math family. */
  | { kind: 'options' }
  /** A tab list changed (server-made): tab_board_id's student connections are re-checked (hidden or removed: 4411). */
  | { kind: 'tabs'; tabBoardId: string };

export type FoldResult =
  | {
      ok: true;
      /** The committed form: broadcast as is. */
      op: Op;
      /** The server changed the op: the Ack carries it as canonical. */
      changed: boolean;
      /** `op` encoded: forwarded as they are in the broadcast. */
      bytes: Uint8Array;
      effects: BoardEffect[];
    }
  | { ok: false; reason: RejectReason };

/** One fold step: refused, or accepted with the mutation to run. */
export type Step = { reason: RejectReason } | { commit: () => BoardEffect[] };

export interface Ctx {
  board: BoardState;
  /** The committed form, a copy of the op as sent; steps may fill or change it. */
  op: Op;
  actor: Actor;
  env: FoldEnv;
  /** Neither staff nor the server. */
  student: boolean;
}

export const refuse = (reason: RejectReason): Step => ({ reason });
export const accept = (commit: () => BoardEffect[] | void = () => []): Step => ({ commit: () => commit() ?? [] });

/** Server-side limits and windows. */
export const OP_MAX_BYTES = 16 * 1024;
export const TEXT_MAX = 2000;
/** A clear can be restored this long after it, on the server clock. */
export const RESTORE_WINDOW_MS = 10_000;
/** SetPermission and ClearPage made longer ago than this (by sent_ms) are STALE. */
export const STALE_AFTER_MS = 30_000;
