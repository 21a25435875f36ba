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
  frames: Uint8Array[] = [];
  bytes = 0;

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

function writeRaw(raw: RawSink, frames: Uint8Array[]): void {
  raw.cork();
  try {
    for (const f of frames) raw.write(f);
  } finally {
    raw.uncork();
  }
}

export class SendBatcher {
  private due = new Set<Outbox>();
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
    o.frames.push(f);
    o.bytes += f.byteLength;
    this.due.add(o);
    if (!this.scheduled) {
      this.scheduled = true;
      this.later(() => this.flushAll());
    }
  }

  /** Writes what waits for one connection now: before its close, which would otherwise overtake it. */
  flush(o: Outbox): void {
    this.due.delete(o);
    const frames = o.frames;
    if (frames.length === 0) return;
    o.bytes = 0;
    // The usual turn carries one frame: the connection keeps its array.
    const one = frames.length === 1 ? frames.pop()! : null;
    if (!one) o.frames = [];
    if (o.ws.readyState !== OPEN) return;
    try {
      if (one) {
        if (o.raw) o.raw.write(one);
        else o.ws.send(one);
      } else if (o.raw) {
        writeRaw(o.raw, frames);
      } else if (!o.stream) {
        for (const f of frames) o.ws.send(f);
      } else {
        o.stream.cork();
        try {
          for (const f of frames) o.ws.send(f);
        } finally {
          o.stream.uncork();
        }
      }
    } catch (e) {
      this.onError(o, e);
    }
  }

  /** Forgets what waits for a connection that went away. */
  drop(o: Outbox): void {
    this.due.delete(o);
    o.frames = [];
    o.bytes = 0;
  }

  flushAll(): void {
    this.scheduled = false;
    const due = this.due;
    this.due = new Set();
    for (const o of due) this.flush(o);
  }
}
