// Frames for a connection gathered over one turn of the event loop and
// written together: the WebSocket frames stay as they are, one per send and
// in the order sent, but a corked stream hands them to the kernel in one
// write. One op reaches every connection of its board, and a busy turn
// carries several ops, so a write per frame per connection was most of the
// fan-out's cost. Where the connection allows it, frames are written to
// the socket whole (header and payload in one buffer, see ws-frame.ts), so
// that a frame every connection of a board gets is framed once.

import { binaryFrame } from './ws-frame';

/** The WebSocket side: ws's WebSocket answers all of this. */
export interface BatchSocket {
  readonly readyState: number;
  readonly bufferedAmount: number;
  send(data: Uint8Array): void;
}

/** The byte stream under the WebSocket; while corked, its writes wait and leave as one. */
export interface Corkable {
  cork(): void;
  uncork(): void;
}

/** The socket itself: whole WebSocket frames written straight to it. */
export interface RawSink extends Corkable {
  write(frame: Uint8Array): unknown;
}

export class Outbox {
  /**
   * The turn's first frame, and the others after it. Most turns carry one
   * frame per connection: it takes no array (an array emptied each turn
   * gives up its storage and takes it again at the next push).
   */
  first: Uint8Array | null = null;
  more: Uint8Array[] | null = null;
  bytes = 0;
  /** Listed with the batcher as having frames to write this turn. */
  due = false;

  constructor(
    readonly ws: BatchSocket,
    readonly stream: Corkable | null,
    /** Set when the connection has no extensions: its frames go to the socket already framed. */
    readonly raw: RawSink | null = null,
  ) {}

  /** Bytes on their way: held by the socket and waiting here. */
  get waiting(): number {
    return this.ws.bufferedAmount + this.bytes;
  }
}

const OPEN = 1;

function writeRaw(raw: RawSink, first: Uint8Array, more: Uint8Array[]): void {
  raw.cork();
  try {
    raw.write(first);
    for (const f of more) raw.write(f);
  } finally {
    raw.uncork();
  }
}

function sendAll(ws: BatchSocket, stream: Corkable | null, first: Uint8Array, more: Uint8Array[]): void {
  stream?.cork();
  try {
    ws.send(first);
    for (const f of more) ws.send(f);
  } finally {
    stream?.uncork();
  }
}

export class SendBatcher {
  // A list with a count and a flag on each outbox rather than a set: a
  // turn lists up to every connection, and a set (or an array emptied)
  // each turn took its storage afresh, garbage on every op.
  private due: Outbox[] = [];
  private dueCount = 0;
  /** The list flushed last, kept for the turn after next. */
  private spare: Outbox[] = [];
  private flushing = false;
  private scheduled = false;

  /**
   * `later` runs the flush after the turn's other callbacks; null sends
   * every frame at once (each its own write).
   */
  constructor(
    private readonly later: ((flush: () => void) => void) | null = (flush) => setImmediate(flush),
    private readonly onError: (o: Outbox, e: unknown) => void = () => {},
  ) {}

  /** `framed`: the payload as a whole WebSocket frame, when one is at hand (shared by every receiver). */
  send(o: Outbox, bytes: Uint8Array, framed?: () => Uint8Array): void {
    const f = o.raw ? (framed ? framed() : binaryFrame(bytes)) : bytes;
    if (!this.later) {
      if (o.raw) o.raw.write(f);
      else o.ws.send(f);
      return;
    }
    if (o.first === null) o.first = f;
    else (o.more ??= []).push(f);
    o.bytes += f.byteLength;
    if (!o.due) {
      o.due = true;
      this.due[this.dueCount++] = o;
    }
    if (!this.scheduled) {
      this.scheduled = true;
      this.later(() => this.flushAll());
    }
  }

  /** Writes what waits for one connection now: before its close, which would otherwise overtake it. */
  flush(o: Outbox): void {
    o.due = false;
    const { first, more } = o;
    if (first === null) return;
    o.first = null;
    o.more = null;
    o.bytes = 0;
    if (o.ws.readyState !== OPEN) return;
    try {
      if (!more) {
        if (o.raw) o.raw.write(first);
        else o.ws.send(first);
      } else if (o.raw) {
        writeRaw(o.raw, first, more);
      } else {
        sendAll(o.ws, o.stream, first, more);
      }
    } catch (e) {
      this.onError(o, e);
    }
  }

  /** Forgets what waits for a connection that went away. */
  drop(o: Outbox): void {
    o.due = false;
    o.first = null;
    o.more = null;
    o.bytes = 0;
  }

  flushAll(): void {
    this.scheduled = false;
    const due = this.due;
    const n = this.dueCount;
    // Frames sent while this runs wait for the next turn, in the other list
    // (a fresh one if a flush runs inside this one, with `later` at once).
    const outer = !this.flushing;
    this.due = outer ? this.spare : [];
    this.dueCount = 0;
    this.flushing = true;
    try {
      // An outbox flushed or dropped since it was listed is no longer due.
      for (let i = 0; i < n; i++) if (due[i]!.due) this.flush(due[i]!);
    } finally {
      if (outer) {
        this.flushing = false;
        this.spare = due;
      }
    }
  }
}
