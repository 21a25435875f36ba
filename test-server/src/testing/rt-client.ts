// A bare realtime-channel client for tests: opens /edu/ws with the bearer
// subprotocol, sends JSON frames and lets a test wait for messages.

import { WebSocket } from 'ws';

export type RtWire = Record<string, unknown> & { type: string };

export class RtTestClient {
  readonly messages: RtWire[] = [];
  closed: { code: number; reason: string } | null = null;
  private waiters: (() => void)[] = [];

  private constructor(readonly ws: WebSocket) {
    ws.on('message', (data: Buffer, isBinary: boolean) => {
      if (!isBinary) this.messages.push(JSON.parse(data.toString()) as RtWire);
      this.wake();
    });
    ws.on('close', (code, reason) => {
      this.closed = { code, reason: reason.toString() };
      this.wake();
    });
    ws.on('error', () => {});
  }

  static open(baseUrl: string, opts: { token?: string | null; protocols?: string[] } = {}): Promise<RtTestClient> {
    const protocols = opts.protocols ?? (opts.token ? [`bearer.${opts.token}`, 'moravine.rt.v1'] : ['moravine.rt.v1']);
    const ws = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/edu/ws`, protocols);
    const client = new RtTestClient(ws);
    return new Promise((resolve, reject) => {
      ws.once('open', () => resolve(client));
      ws.once('unexpected-response', (_req, res) => reject(new Error(`upgrade refused: ${res.statusCode}`)));
      ws.once('error', reject);
    });
  }

  /** Opens and watches the session, answering once the hub said `watching`. */
  static async watching(baseUrl: string, token: string, sessionId: string, caps: string[] = []): Promise<RtTestClient> {
    const c = await RtTestClient.open(baseUrl, { token });
    c.send({ type: 'watch', session_id: sessionId, caps });
    await c.next('watching');
    return c;
  }

  get protocol(): string {
    return this.ws.protocol;
  }

  send(frame: unknown): void {
    this.ws.send(typeof frame === 'string' ? frame : JSON.stringify(frame));
  }

  private wake(): void {
    const w = this.waiters;
    this.waiters = [];
    for (const f of w) f();
  }

  private async until(done: () => boolean, what: string, timeoutMs: number): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    while (!done()) {
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`${what} not within ${timeoutMs} ms`);
      await new Promise<void>((r) => {
        const t = setTimeout(r, left);
        this.waiters.push(() => {
          clearTimeout(t);
          r();
        });
      });
    }
  }

  /** Takes the next message of a type not yet taken. */
  async next(type: string, timeoutMs = 3000): Promise<RtWire> {
    let found: RtWire | undefined;
    await this.until(
      () => {
        const i = this.messages.findIndex((m) => m.type === type);
        if (i >= 0) [found] = this.messages.splice(i, 1);
        if (!found && this.closed) throw new Error(`closed ${this.closed.code} ${this.closed.reason} while waiting for ${type}`);
        return found !== undefined;
      },
      type,
      timeoutMs,
    );
    return found!;
  }

  /** Takes the next message, not yet taken, that the test's condition accepts. */
  async nextWhere(accept: (m: RtWire) => boolean, timeoutMs = 3000): Promise<RtWire> {
    let found: RtWire | undefined;
    await this.until(
      () => {
        const i = this.messages.findIndex(accept);
        if (i >= 0) [found] = this.messages.splice(i, 1);
        if (!found && this.closed) throw new Error(`closed ${this.closed.code} ${this.closed.reason} while waiting`);
        return found !== undefined;
      },
      'a matching message',
      timeoutMs,
    );
    return found!;
  }

  /** Messages of a type received and not taken. */
  all(type: string): RtWire[] {
    return this.messages.filter((m) => m.type === type);
  }

  async whenClosed(timeoutMs = 3000): Promise<{ code: number; reason: string }> {
    await this.until(() => this.closed !== null, 'close', timeoutMs);
    return this.closed!;
  }

  close(code = 1000, reason = 'bye'): void {
    if (this.ws.readyState <= 1) this.ws.close(code, reason);
  }
}
