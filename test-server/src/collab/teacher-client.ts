// A teacher's client for tests, scripted command by command over the same
// board protocol a real client speaks: each command sends one op and
// answers with its Ack or Reject. What a teacher's client cannot send
// itself (assignment backgrounds and due times, assignment state, closing
// the board) goes through the control API as the school's own action.

import { create, toJson, type MessageInitShape } from '@bufbuild/protobuf';
import { randomUUID } from 'node:crypto';
import {
  ClearScope,
  OpSchema,
  PageBackground,
  RejectReason,
  type Op,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { CollabClient, type FrameOf } from '../testing/collab-client';
import { control } from '../testing/harness';
import {
  CLOSE_FORBIDDEN,
  CLOSE_NO_BOARD,
  CLOSE_NOT_GROUP_MEMBER,
  CLOSE_PROTOCOL,
  CLOSE_REVOKED,
  CLOSE_SHOWCASE_ENDED,
  CLOSE_TAB_HIDDEN,
} from './access';

/** Closes after which a board client does not connect again. */
const FOR_GOOD: ReadonlySet<number> = new Set([
  CLOSE_PROTOCOL,
  CLOSE_REVOKED,
  CLOSE_FORBIDDEN,
  CLOSE_NO_BOARD,
  CLOSE_SHOWCASE_ENDED,
  CLOSE_TAB_HIDDEN,
  CLOSE_NOT_GROUP_MEMBER,
]);

export type CommandOutcome = { ok: true; seq: number; canonical: Op | null } | { ok: false; reason: RejectReason };

export interface NewPage {
  background?: PageBackground;
  title?: string;
  assigned?: boolean;
  /** Server-made fields: the page then comes from the school, not the teacher's client. */
  backgroundAssetId?: string;
  broadcastId?: string;
  dueAtMs?: number;
}

export interface AssignmentFields {
  broadcastId: string;
  dueAtMs?: number;
  withdrawn?: boolean;
  doneAtMs?: number;
  doneLate?: boolean;
}

type OpInit = MessageInitShape<typeof OpSchema>;

/** A view in units on the wire: tenths and per mille. */
const wire = (v: { x: number; y: number; zoom: number }) => ({ x: Math.round(v.x * 10), y: Math.round(v.y * 10), zoom: Math.round(v.zoom * 1000) });

export class ScriptedTeacher {
  private constructor(
    private readonly server: { url: string },
    private readonly token: string,
    private conn: CollabClient,
    readonly boardId: string,
    private greeting: FrameOf<'helloOk'>,
  ) {}

  static async open(server: { url: string }, token: string, boardId: string): Promise<ScriptedTeacher> {
    const { client, ok } = await CollabClient.greeted(server.url, token, boardId);
    return new ScriptedTeacher(server, token, client, boardId, ok);
  }

  get client(): CollabClient {
    return this.conn;
  }

  /** The HelloOk of the current connection. */
  get hello(): FrameOf<'helloOk'> {
    return this.greeting;
  }

  /**
   * Sends one op and waits for the server's answer to it. As a teacher's
   * client does, it connects again after a close that is not for good (the
   * lesson's end) and sends the op again: ops are idempotent by id.
   */
  async send(init: OpInit, timeoutMs = 3000): Promise<CommandOutcome> {
    const deadline = Date.now() + timeoutMs;
    const op = create(OpSchema, { opId: randomUUID(), ...init });
    for (;;) {
      // A server that keeps closing must not keep us sending for ever.
      if (Date.now() > deadline) throw new Error(`no answer to ${op.opId} within ${timeoutMs} ms`);
      const was = this.client.closed;
      if (was && !FOR_GOOD.has(was.code)) {
        const { client, ok } = await CollabClient.greeted(this.server.url, this.token, this.boardId);
        this.conn = client;
        this.greeting = ok;
      }
      const answer = await this.answerTo(this.client.op(op), deadline);
      if (answer) return answer;
    }
  }

  /** The answer on the current connection; null when it closed not for good. */
  private async answerTo(op: Op, deadline: number): Promise<CommandOutcome | null> {
    const c = this.client;
    for (;;) {
      for (let i = 0; i < c.frames.length; i++) {
        const k = c.frames[i]!.kind;
        if (k.case === 'ack' && k.value.opId === op.opId) {
          c.frames.splice(i, 1);
          return { ok: true, seq: Number(k.value.seq), canonical: k.value.canonical ?? null };
        }
        if (k.case === 'reject' && k.value.opId === op.opId) {
          c.frames.splice(i, 1);
          return { ok: false, reason: k.value.reason };
        }
      }
      if (c.closed) {
        if (FOR_GOOD.has(c.closed.code)) throw new Error(`teacher connection closed ${c.closed.code} while waiting for ${op.opId}`);
        return null;
      }
      if (Date.now() > deadline) throw new Error(`no answer to ${op.kind.case} within the wait`);
      await new Promise((r) => setTimeout(r, 5));
    }
  }

  /** The school's own op (server-made fields allowed), committed in the lead teacher's name. */
  async asSchool(init: OpInit): Promise<CommandOutcome> {
    const r = await control<{ ok: boolean; seq?: number; reason?: RejectReason }>(this.server, `boards/${this.boardId}/op`, {
      op: toJson(OpSchema, create(OpSchema, init)),
      system: true,
    });
    return r.ok ? { ok: true, seq: r.seq!, canonical: null } : { ok: false, reason: r.reason! };
  }

  setCurrentPage(pageId: string) {
    return this.send({ kind: { case: 'setCurrentPage', value: { pageId } } });
  }

  setPermission(writers: string[], writersAuto = false) {
    return this.send({ kind: { case: 'setPermission', value: { writers, writersAuto } } });
  }

  addPage(pageId: string, idx: number, page: NewPage = {}) {
    const init: OpInit = {
      pageId,
      kind: {
        case: 'addPage',
        value: {
          pageId,
          idx,
          background: page.background ?? PageBackground.UNSPECIFIED,
          title: page.title ?? '',
          assigned: page.assigned ?? false,
          backgroundAssetId: page.backgroundAssetId ?? '',
          broadcastId: page.broadcastId ?? '',
          dueAtMs: BigInt(page.dueAtMs ?? 0),
        },
      },
    };
    // A teacher's client may not set these: the server would drop them.
    return page.backgroundAssetId || page.dueAtMs ? this.asSchool(init) : this.send(init);
  }

  /** Clears a page: everything, the students' objects, or the listed authors'. */
  clearPage(pageId: string, scope: ClearScope = ClearScope.ALL, authors: string[] = []) {
    return this.send({ pageId, kind: { case: 'clearPage', value: { pageId, scope, authors } } });
  }

  /** Puts back what the clear of that seq removed (the server allows it for a short while). */
  restore(pageId: string, clearSeq: number) {
    return this.send({ pageId, kind: { case: 'restore', value: { clearSeq: BigInt(clearSeq) } } });
  }

  deletePage(pageId: string) {
    return this.send({ pageId, kind: { case: 'deletePage', value: { pageId } } });
  }

  setBoardOptions(o: { showAuthors?: boolean; spotlightSound?: boolean; readAloud?: boolean }) {
    return this.send({ kind: { case: 'setBoardOptions', value: o } });
  }

  setViewLock(locked: boolean) {
    return this.send({ kind: { case: 'setViewLock', value: { locked } } });
  }

  /** Live view frames easing from the whole page to `view` (units), then the committed SetView. */
  async frameView(pageId: string, view: { x: number; y: number; zoom: number }, frames = 3, everyMs = 50): Promise<CommandOutcome> {
    for (let i = 1; i <= frames; i++) {
      const f = i / frames;
      const zoom = 1 + (view.zoom - 1) * f;
      this.viewProgress(pageId, { x: view.x * f, y: view.y * f, zoom });
      await new Promise((r) => setTimeout(r, everyMs));
    }
    return this.setView(pageId, view);
  }

  /** One live view frame (units); never stored. */
  viewProgress(pageId: string, view: { x: number; y: number; zoom: number }): void {
    this.client.sendFrame({ case: 'viewProgress', value: { pageId, view: wire(view), sentMs: BigInt(Date.now()) } });
  }

  /** The committed class view of a page (units). */
  setView(pageId: string, view: { x: number; y: number; zoom: number }) {
    return this.send({ pageId, kind: { case: 'setView', value: { view: wire(view), sentMs: BigInt(Date.now()) } } });
  }

  /** Shows a student's work to the class; null stops showing. */
  setShowcase(show: { workspaceId: string; pageId?: string; showName?: boolean; ownerLocked?: boolean } | null) {
    return this.send({
      kind: { case: 'setShowcase', value: show ? { workspaceId: show.workspaceId, pageId: show.pageId ?? '', showName: show.showName ?? true, ownerLocked: show.ownerLocked ?? false } : {} },
    });
  }

  /** A laser trail through `points` (units, x y pairs), one frame per point pair, ended. */
  async laser(pageId: string, points: number[], everyMs = 33): Promise<string> {
    const trailId = randomUUID();
    let px = 0;
    let py = 0;
    for (let i = 0; i + 1 < points.length; i += 2) {
      const x = Math.round(points[i]! * 10);
      const y = Math.round(points[i + 1]! * 10);
      const prevTail = i === 0 ? [] : [px, py];
      this.client.sendFrame({
        case: 'laser',
        // Each frame's first point is absolute; the tail already sent lets a receiver join.
        value: { trailId, pageId, points: [x, y], prevTail, end: i + 2 >= points.length, sentMs: BigInt(Date.now()) },
      });
      px = x;
      py = y;
      await new Promise((r) => setTimeout(r, everyMs));
    }
    return trailId;
  }

  spotlight(pageId: string, x: number, y: number): void {
    this.client.sendFrame({ case: 'spotlight', value: { pageId, x: Math.round(x * 10), y: Math.round(y * 10) } });
  }

  setBoardVisible(visible: boolean) {
    return this.send({ kind: { case: 'setBoardVisible', value: { visible } } });
  }

  setWorkDone(pageId: string, broadcastId: string, done: boolean) {
    return this.send({ pageId, kind: { case: 'setWorkDone', value: { broadcastId, done } } });
  }

  setAssignmentState(pageId: string, a: AssignmentFields) {
    return this.asSchool({
      pageId,
      kind: {
        case: 'setAssignmentState',
        value: {
          broadcastId: a.broadcastId,
          dueAtMs: BigInt(a.dueAtMs ?? 0),
          withdrawn: a.withdrawn ?? false,
          doneAtMs: BigInt(a.doneAtMs ?? 0),
          doneLate: a.doneLate ?? false,
        },
      },
    });
  }

  /** The lesson's end for this board: every later op is refused as BOARD_CLOSED. */
  async closeBoard(): Promise<void> {
    await control(this.server, `boards/${this.boardId}/close`, {});
  }

  close(): void {
    this.client.close();
  }
}
