// A scripted socket for realtime channel tests: records the frames the
// client sends and lets a test play the server's messages and closes.

import type { RtClientFrame, RtSocket, RtSocketFactory } from './rt';

export class FakeRtSocket implements RtSocket {
  readyState = 0;
  readonly sent: RtClientFrame[] = [];
  closedWith: { code: number; reason: string } | null = null;
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onclose: ((ev: { code: number; reason: string }) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;

  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {}

  send(data: string): void {
    this.sent.push(JSON.parse(data) as RtClientFrame);
  }

  close(code?: number, reason?: string): void {
    this.closedWith = { code: code ?? 1005, reason: reason ?? '' };
    this.readyState = 3;
  }

  // ---- the server's side ----

  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  push(message: Record<string, unknown> | string): void {
    this.onmessage?.({ data: typeof message === 'string' ? message : JSON.stringify(message) });
  }

  serverClose(code: number, reason = ''): void {
    this.readyState = 3;
    this.onclose?.({ code, reason });
  }

  types(): string[] {
    return this.sent.map((f) => f.type);
  }
}

/** Sockets a factory made, newest last. */
export function rtSockets() {
  const made: FakeRtSocket[] = [];
  const factory: RtSocketFactory = (url, protocols) => {
    const s = new FakeRtSocket(url, protocols);
    made.push(s);
    return s;
  };
  return { made, factory, last: () => made[made.length - 1]! };
}
