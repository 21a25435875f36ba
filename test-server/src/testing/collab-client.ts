// A bare board-sync client for tests: opens the socket with the bearer
// subprotocol, sends ClientFrames and lets a test wait for ServerFrames.

import { create, fromBinary, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { randomUUID } from 'node:crypto';
import { WebSocket } from 'ws';
import { OpSchema, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import {
  ClientFrameSchema,
  HelloSchema,
  ServerFrameSchema,
  type ServerFrame,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';

export type ServerCase = NonNullable<ServerFrame['kind']['case']>;
export type FrameOf<C extends ServerCase> = Extract<ServerFrame['kind'], { case: C }>['value'];

export interface OpenOptions {
  token?: string | null;
  protocols?: string[];
  origin?: string;
}

export class CollabClient {
  readonly frames: ServerFrame[] = [];
  closed: { code: number; reason: string } | null = null;
  private waiters: (() => void)[] = [];

  private constructor(readonly ws: WebSocket) {
    ws.binaryType = 'nodebuffer';
    ws.on('message', (data: Buffer, isBinary: boolean) => {
      if (!isBinary) return;
      this.frames.push(fromBinary(ServerFrameSchema, new Uint8Array(data)));
      this.wake();
    });
    ws.on('close', (code, reason) => {
      this.closed = { code, reason: reason.toString() };
      this.wake();
    });
    ws.on('error', () => {});
  }

  static open(baseUrl: string, opts: OpenOptions = {}): Promise<CollabClient> {
    const url = `${baseUrl.replace(/^http/, 'ws')}/edu/collab`;
    const protocols =
      opts.protocols ?? (opts.token ? [`bearer.${opts.token}`, 'moravine.collab.v1'] : ['moravine.collab.v1']);
    const ws = new WebSocket(url, protocols, opts.origin ? { origin: opts.origin } : {});
    const client = new CollabClient(ws);
    return new Promise((resolve, reject) => {
      ws.once('open', () => resolve(client));
      ws.once('unexpected-response', (_req, res) => reject(new Error(`upgrade refused: ${res.statusCode}`)));
      ws.once('error', reject);
    });
  }

  /** Opens, sends Hello and waits for HelloOk. */
  static async greeted(
    baseUrl: string,
    token: string,
    boardId: string,
    hello: Partial<MessageInitShape<typeof HelloSchema>> = {},
  ): Promise<{ client: CollabClient; ok: FrameOf<'helloOk'> }> {
    const client = await CollabClient.open(baseUrl, { token });
    client.hello({ boardId, ...hello });
    const ok = await client.next('helloOk');
    return { client, ok };
  }

  private wake(): void {
    const w = this.waiters;
    this.waiters = [];
    for (const f of w) f();
  }

  get protocol(): string {
    return this.ws.protocol;
  }

  sendFrame(kind: MessageInitShape<typeof ClientFrameSchema>['kind']): void {
    this.ws.send(toBinary(ClientFrameSchema, create(ClientFrameSchema, { kind })));
  }

  hello(h: Partial<MessageInitShape<typeof HelloSchema>>): void {
    const value = create(HelloSchema, { protoVersion: 1, clientMs: BigInt(Date.now()) });
    Object.assign(value, h);
    this.sendFrame({ case: 'hello', value });
  }

  /** Sends an op, giving it an op id and a sent time when it has none. Answers the op as sent. */
  op(init: MessageInitShape<typeof OpSchema>): Op {
    const op = create(OpSchema, init);
    if (!op.opId) op.opId = randomUUID();
    if (op.sentMs === 0n) op.sentMs = BigInt(Date.now());
    this.sendFrame({ case: 'op', value: op });
    return op;
  }

  /** Waits for the next frame of a case that was not yet taken by next(). */
  async next<C extends ServerCase>(kind: C, timeoutMs = 3000): Promise<FrameOf<C>> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      for (let i = 0; i < this.frames.length; i++) {
        const f = this.frames[i]!;
        if (f.kind.case === kind) {
          this.frames.splice(i, 1);
          return f.kind.value as FrameOf<C>;
        }
      }
      if (this.closed) throw new Error(`closed ${this.closed.code} ${this.closed.reason} while waiting for ${kind}`);
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no ${kind} within ${timeoutMs} ms`);
      await new Promise<void>((r) => {
        const t = setTimeout(r, left);
        this.waiters.push(() => {
          clearTimeout(t);
          r();
        });
      });
    }
  }

  /** Frames of a case received so far and not taken. */
  all<C extends ServerCase>(kind: C): FrameOf<C>[] {
    return this.frames.filter((f) => f.kind.case === kind).map((f) => f.kind.value as FrameOf<C>);
  }

  /** Waits for the socket to close. */
  async whenClosed(timeoutMs = 3000): Promise<{ code: number; reason: string }> {
    const deadline = Date.now() + timeoutMs;
    while (!this.closed) {
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`not closed within ${timeoutMs} ms`);
      await new Promise<void>((r) => {
        const t = setTimeout(r, left);
        this.waiters.push(() => {
          clearTimeout(t);
          r();
        });
      });
    }
    return this.closed;
  }

  close(code = 1000, reason = 'bye'): void {
    if (this.ws.readyState <= 1) this.ws.close(code, reason);
  }
}
