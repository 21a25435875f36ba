// The media server stand-in for the browser build with the fake room: the
// page's fake room connects here over a WebSocket (its "media server URL"),
// and tests drive it through the control API: a participant joins with a
// camera, someone speaks, the connection drops for a reason. Each command
// goes to the pages of a token and comes back with the page's answer.
//   WS   /__test/media?token=T             the fake room of a page
//   POST /__test/media/send {token?, cmd}  run cmd in the rooms of T (or all); their answers
//   POST /__test/media/refuse {on}         refuse new room connections
//   GET  /__test/media/rooms               tokens connected now
//   POST /__test/media/people {token?, op, accountId, ...}
//        a teacher or classmate of the school joins (by the school's name),
//        leaves, speaks, mutes, turns the camera on/off or changes quality;
//        a join or leave is also the school's: the class of each room's
//        token sees the person come or go (GraphQL roster and realtime)

import type { IncomingMessage, ServerResponse } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocket, WebSocketServer } from 'ws';
import { HttpError, readJson, sendJson } from '../http-util';
import { MediaPeople, peopleAction } from './people';

export const MEDIA_PATH = '/__test/media';
const ANSWER_MS = 5_000;
/** The media server's numbers for camera and microphone, and for a screen with its sound. */
export const AV_SOURCES = [1, 2];
export const SCREEN_SOURCES = [3, 4];
/** The microphone among the sources. */
export const MIC_SOURCE = 2;

interface Page {
  readonly token: string;
  readonly ws: WebSocket;
}

type Answer = { ok: boolean; result?: unknown; error?: string };

/** The school records a person coming into (or leaving) the classes of these room tokens; throws to refuse. */
export type MediaPresence = (tokens: readonly string[], accountId: string, present: boolean) => void;

export class MediaControl {
  private readonly wss = new WebSocketServer({ noServer: true, maxPayload: 256 * 1024 });
  private readonly pages = new Set<Page>();
  private readonly waiting = new Map<number, (a: Answer) => void>();
  private nextId = 1;
  private refusing = false;
  private readonly people: MediaPeople;

  /** `nameOf`: the school's full name of an account, null when there is none. */
  constructor(
    nameOf: (accountId: string) => string | null = () => null,
    private readonly presence: MediaPresence = () => {},
  ) {
    this.people = new MediaPeople(nameOf);
  }

  upgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    if (this.refusing) {
      socket.end('HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    const token = new URL(req.url ?? '/', 'http://127.0.0.1').searchParams.get('token') ?? '';
    this.wss.handleUpgrade(req, socket, head, (ws) => {
      const page: Page = { token, ws };
      this.pages.add(page);
      ws.on('message', (data) => {
        let m: { id?: unknown } & Answer;
        try {
          m = JSON.parse(String(data)) as typeof m;
        } catch {
          return;
        }
        if (typeof m.id !== 'number') return;
        const done = this.waiting.get(m.id);
        this.waiting.delete(m.id);
        done?.({ ok: m.ok === true, result: m.result, error: m.error });
      });
      ws.on('close', () => this.pages.delete(page));
    });
  }

  async handle(req: IncomingMessage, res: ServerResponse, path: string): Promise<void> {
    if (path === `${MEDIA_PATH}/rooms` && req.method === 'GET') return sendJson(res, 200, [...this.pages].map((p) => p.token));
    if (req.method !== 'POST') throw new HttpError(405, 'POST only');
    const body = await readJson(req);
    if (path === `${MEDIA_PATH}/refuse`) {
      this.refusing = body.on === true;
      return sendJson(res, 200, { refusing: this.refusing });
    }
    if (path === `${MEDIA_PATH}/people`) return sendJson(res, 200, await this.peopleDo(body, typeof body.token === 'string' ? body.token : undefined));
    if (path !== `${MEDIA_PATH}/send`) throw new HttpError(404, 'no such media control');
    if (!body.cmd || typeof body.cmd !== 'object' || typeof (body.cmd as { op?: unknown }).op !== 'string') {
      throw new HttpError(400, 'cmd must be an object with an op');
    }
    return sendJson(res, 200, await this.run(body.token as string | undefined, body.cmd));
  }

  /** A person of the school in the rooms of a token (or all): the commands sent. */
  private async peopleDo(body: Record<string, unknown>, token: string | undefined) {
    const action = peopleAction(body);
    const cmds = this.people.commands(action);
    const tokens = this.targets(token).map((p) => p.token);
    if (tokens.length === 0) throw new HttpError(409, 'no room of that token is connected');
    // The school sees a join before the media room does, and a leave after it.
    if (action.op === 'join') this.presence(tokens, action.accountId, true);
    for (const cmd of cmds) await this.run(token, cmd);
    if (action.op === 'leave') this.presence(tokens, action.accountId, false);
    return { sent: cmds };
  }

  /** The same controls for the server's own scripted teacher. */
  lessonMedia() {
    return {
      rooms: () => [...this.pages].map((p) => p.token),
      people: (token: string, body: Record<string, unknown>) => this.peopleDo(body, token),
      send: (token: string, cmd: Record<string, unknown>) => this.run(token, cmd),
    };
  }

  /** Runs one command in the rooms of a token (or all), in order; their answers. */
  private async run(token: string | undefined, cmd: unknown): Promise<unknown[]> {
    const targets = this.targets(token);
    if (targets.length === 0) throw new HttpError(409, 'no room of that token is connected');
    const answers = await Promise.all(targets.map((p) => this.ask(p, cmd)));
    const failed = answers.find((a) => !a.ok);
    if (failed) throw new HttpError(422, failed.error ?? 'the page refused the command');
    return answers.map((a) => a.result ?? null);
  }

  private targets(token: string | undefined): Page[] {
    return [...this.pages].filter((p) => token === undefined || p.token === token);
  }

  private ask(page: Page, cmd: unknown): Promise<Answer> {
    const id = this.nextId++;
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        resolve({ ok: false, error: 'the page did not answer' });
      }, ANSWER_MS);
      this.waiting.set(id, (a) => {
        clearTimeout(timer);
        resolve(a);
      });
      page.ws.send(JSON.stringify({ id, cmd }));
    });
  }

  /** The rooms of these tokens may (or may no longer) publish a screen; camera and microphone stay. */
  grantScreen(tokens: readonly string[], on: boolean): void {
    const cmd = { op: 'grants', canPublish: true, sources: on ? [...AV_SOURCES, ...SCREEN_SOURCES] : AV_SOURCES };
    for (const p of this.pages) if (tokens.includes(p.token)) void this.ask(p, cmd);
  }

  /** The rooms of these tokens may publish a microphone (or no longer); the camera stays. */
  grantMic(tokens: readonly string[], on: boolean): void {
    const cmd = { op: 'grants', canPublish: true, sources: on ? AV_SOURCES : AV_SOURCES.filter((s) => s !== MIC_SOURCE) };
    for (const p of this.pages) if (tokens.includes(p.token)) void this.ask(p, cmd);
  }

  close(): void {
    for (const p of this.pages) p.ws.terminate();
    this.pages.clear();
    this.wss.close();
  }
}
