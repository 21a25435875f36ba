// The web side of the native op mirror: a crash-safe file per unsettled op
// in the application data folder, outside the web view's storage.

import { CommandLanes, type MirroredOp, type QueueMirror } from '@moravine/classroom-kit/board/queue';
import { hasShell, invoke, type Ipc } from './ipc';

export interface ShellOpMirror extends QueueMirror {
  /** Boards that still hold at least one op file. */
  boards(): Promise<string[]>;
}

const RECORD_HEAD = 12;

function bytesOf(v: unknown): Uint8Array | null {
  if (v instanceof Uint8Array) return v;
  if (v instanceof ArrayBuffer) return new Uint8Array(v);
  if (ArrayBuffer.isView(v)) return new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  return null;
}

/**
 * Splits a `queue_load` answer, records of [u32 n][u64 at][n op bytes]
 * little-endian. A record cut short ends the parse; the ones before it stay.
 */
export function parseMirrored(answer: Uint8Array | ArrayBuffer): MirroredOp[] {
  const bytes = bytesOf(answer);
  if (!bytes) return [];
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out: MirroredOp[] = [];
  let at = 0;
  while (bytes.byteLength - at >= RECORD_HEAD) {
    const n = view.getUint32(at, true);
    const written = view.getUint32(at + 4, true) + view.getUint32(at + 8, true) * 0x1_0000_0000;
    const from = at + RECORD_HEAD;
    if (n > bytes.byteLength - from) break;
    out.push({ bytes: bytes.slice(from, from + n), at: written });
    at = from + n;
  }
  return out;
}

/** `x-at`: max(0, round(at)), halves up, in plain decimal digits. */
function atHeader(at: number): string {
  if (!Number.isFinite(at)) return '0';
  return BigInt(Math.max(0, Math.floor(at + 0.5))).toString();
}

const done = (): void => undefined;

export function shellOpMirror(ipc: Pick<Ipc, 'invoke'> = { invoke }): ShellOpMirror {
  // The shell keeps one board's commands in arrival order; this keeps them
  // in order before they reach it, so an Ack's remove never overtakes the
  // put of its op, even one that is still being flushed or failed.
  const lanes = new CommandLanes();

  return {
    put(board, op, bytes, at) {
      return lanes.run(board, op, () =>
        ipc.invoke('queue_put', bytes, { headers: { 'x-board': board, 'x-op': op, 'x-at': atHeader(at) } }).then(done),
      );
    },
    remove(board, op) {
      return lanes.run(board, op, () => ipc.invoke('queue_remove', { board, op }).then(done));
    },
    async load(board) {
      const answer = await ipc.invoke<unknown>('queue_load', { board });
      const bytes = bytesOf(answer);
      return bytes ? parseMirrored(bytes) : [];
    },
    // Drops the whole directory: waits for the board's commands under way,
    // and later ones wait for it.
    clear(board) {
      return lanes.barrier(board, () => ipc.invoke('queue_clear', { board }).then(done));
    },
    async boards() {
      const answer = await ipc.invoke<unknown>('queue_boards');
      return Array.isArray(answer) ? answer.filter((b): b is string => typeof b === 'string') : [];
    },
  };
}

/** The mirror inside the desktop shell; a plain browser has none. */
export const OP_MIRROR: ShellOpMirror | null = hasShell() ? shellOpMirror() : null;

export async function mirroredBoards(mirror: ShellOpMirror | null = OP_MIRROR): Promise<string[]> {
  if (!mirror) return [];
  try {
    return await mirror.boards();
  } catch {
    return [];
  }
}

/** Clears every mirrored board that `keep` rejects and answers the ones kept. */
export async function pruneMirror(
  keep: (boardId: string) => boolean,
  mirror: ShellOpMirror | null = OP_MIRROR,
): Promise<string[]> {
  if (!mirror) return [];
  const boards = await mirroredBoards(mirror);
  const kept: string[] = [];
  const clears: Array<Promise<void>> = [];
  for (const board of boards) {
    if (keep(board)) kept.push(board);
    else clears.push(Promise.resolve().then(() => mirror.clear(board)).catch(done));
  }
  await Promise.all(clears);
  return kept;
}
