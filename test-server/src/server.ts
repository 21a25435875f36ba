// One HTTP + WebSocket server on 127.0.0.1 with the school backend's
// routes under /edu, the control API under /__test in test mode, and the
// built front end for a plain browser when asked.

import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Duplex } from 'node:stream';
import { WebSocketServer } from 'ws';
import { AppFiles, type BrokenBundle } from './app-files';
import { createClock, type Clock } from './clock';
import { CollabHub, COLLAB_PROTOCOL, parseProtocols, type HubSettings } from './collab/hub';
import { getOps, getSnapshot, type HttpAnswer } from './collab/http';
import { handleControl } from './control';
import { classPresence, startDemoTeacher, type DemoTeacher, type DemoTeacherSettings } from './graphql/room-control';
import { MEDIA_PATH, MediaControl } from './media/control';
import { Faults } from './faults';
import { MATH_VARIANT_PREFIX, serveMathVariant } from './math-variants';
import { corsHeaders, DEFAULT_ORIGINS, HttpError, originAllowed, sendBytes, sendJson, sendText } from './http-util';
import { RtHub } from './rt/hub';
import { serveSchoolLogo } from './school-logo';
import { receiveObject, serveObject } from './storage/objects';
import { OBJECTS_PATH, UPLOADS_PATH } from './storage/signing';
import { REVIEW_FILES_PATH, serveReviewFile } from './review/files';
import { reviewFileOf } from './graphql/review';
import { GraphqlEndpoint } from './graphql/endpoint';
import { createRoot } from './graphql/resolvers';
import { setScreenGrant } from './graphql/screen-share';
import { setGroupMicGrant } from './graphql/groups/ops';
import { servedSchema as schema } from './graphql/served-schema';
import { loadSeed, World, type Seed } from './world';
import type { SigningKey } from './update/minisign';
import { UpdateServer } from './update/update-server';
import { LessonScripts } from './lesson/scripts';
import { callRoomAction } from './lesson/room-call';

export const DEFAULT_PORT = 58081;
export const CONTEXT = '/edu';

export interface ServerOptions {
  port?: number;
  host?: string;
  /** Control API and seed tokens' inspection; never on for a server others reach. */
  testMode?: boolean;
  seed?: Seed;
  /** The server's clock; one on real time when not given. */
  clock?: Clock;
  /** Page origins allowed besides the defaults. */
  origins?: string[];
  hub?: Partial<HubSettings>;
  /** A built front end (dist/) to serve at / for a plain browser; the server's own origin may then call it. */
  app?: string;
  /** Spoil the served front end's scripts (needs `app`); a reset comes back to this. */
  brokenBundle?: BrokenBundle;
  /** The key the update server signs releases with; a fresh one when not given. */
  updateKey?: SigningKey;
  log?: (line: string) => void;
  /** A teacher who admits waiting students after a few seconds and now and then hides and shows the class board (the demo school of make run). */
  demoTeacher?: boolean | DemoTeacherSettings;
  /** The demo school's lesson script runs on each class a student comes to (make run). */
  demoLesson?: boolean;
}

export interface ServerContext {
  readonly clock: Clock;
  readonly faults: Faults;
  readonly hub: CollabHub;
  readonly rt: RtHub;
  readonly gql: GraphqlEndpoint;
  readonly world: World;
  readonly testMode: boolean;
  /** The served front end, when there is one. */
  readonly app: AppFiles | null;
  readonly update: UpdateServer;
  /** The lesson scripts running on classes. */
  readonly lessons: LessonScripts;
  /** A fresh world from the seed, its times laid out from exactly `now`; `frozen` stops the clock there. */
  reset(seed?: Seed, now?: number, frozen?: boolean): void;
}

export interface SchoolServer extends ServerContext {
  readonly port: number;
  /** The demo school's teacher, when asked for. */
  readonly demoTeacher: DemoTeacher | null;
  /** http://127.0.0.1:port */
  readonly url: string;
  close(): Promise<void>;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export async function startSchoolServer(opts: ServerOptions = {}): Promise<SchoolServer> {
  const clock = opts.clock ?? createClock();
  const faults = new Faults();
  const baseSeed = opts.seed ?? loadSeed();
  let world = new World(clock, baseSeed, opts.testMode ?? false);
  const log = opts.log ?? (() => {});
  const hub = new CollabHub(() => world, clock, faults, opts.hub, log);
  const rt = new RtHub(() => world, clock, {}, log);
  const gql = new GraphqlEndpoint(schema, createRoot(rt, hub), { world: () => world, now: () => clock.now(), faults });
  const origins = new Set([...DEFAULT_ORIGINS, ...(opts.origins ?? [])]);
  const testMode = opts.testMode ?? false;
  if (opts.brokenBundle && !opts.app) throw new Error('a broken bundle needs a front end to serve (app)');
  const app = opts.app ? new AppFiles(opts.app, opts.brokenBundle ?? null) : null;
  const update = new UpdateServer(opts.updateKey);
  const media = new MediaControl(
    (id) => world.accounts.get(id)?.displayName ?? null,
    (tokens, accountId, present) => {
      // Each class of a connected room, once; probe rooms belong to none.
      const sessions = new Set(tokens.map((t) => world.roomTokens.get(t)?.room ?? ''));
      for (const id of sessions) {
        const s = world.sessions.get(id);
        if (s) classPresence({ world, rt, collab: hub, now: clock.now() }, s, accountId, present);
      }
    },
  );
  setScreenGrant(rt, (w, accountId, on) => {
    const tokens = [...w.roomTokens.values()].filter((t) => t.accountId === accountId).map((t) => t.token);
    media.grantScreen(tokens, on);
  });
  setGroupMicGrant(rt, (w, room, locked) => {
    const tokens = [...w.roomTokens.values()].filter((t) => t.room === room).map((t) => t.token);
    media.grantMic(tokens, !locked);
  });
  const roomCtx = () => ({ world, rt, collab: hub, now: clock.now() });
  const lessons = new LessonScripts(
    () => ({ ...roomCtx(), media: testMode ? media.lessonMedia() : null, room: (session, action, body) => callRoomAction(roomCtx(), session, action, body) }),
    { demo: opts.demoLesson === true },
  );
  const demoTeacher = opts.demoTeacher
    ? startDemoTeacher(() => ({ world, rt, collab: hub, now: clock.now() }), opts.demoTeacher === true ? {} : opts.demoTeacher)
    : null;

  const ctx: ServerContext = {
    clock,
    faults,
    hub,
    rt,
    gql,
    get world() {
      return world;
    },
    testMode,
    app,
    update,
    lessons,
    reset(seed, now, frozen = false) {
      // Clients see a restart: a close they reconnect after.
      hub.closeWhere(() => true, 1012, 'reset');
      hub.forget();
      rt.reset();
      gql.release();
      gql.log.length = 0;
      faults.clear();
      clock.reset();
      if (frozen) clock.freeze(true);
      if (now !== undefined) clock.set(now);
      world = new World(clock, seed ?? baseSeed, testMode, now);
      if (app) app.broken = app.brokenAtStart;
      update.reset();
    },
  };

  async function collabHttp(req: IncomingMessage, res: ServerResponse, path: string, query: URLSearchParams): Promise<void> {
    const target = { path };
    const delay = faults.take('http-delay', target);
    if (delay?.ms) await sleep(delay.ms);
    const fail = faults.take('http-status', target);
    if (fail?.status) return sendText(res, fail.status, `fault ${fail.status}`);
    if (req.method !== 'GET') throw new HttpError(405, 'GET only');
    const m = /^\/edu\/collab\/boards\/([^/]+)\/(?:ops|pages\/([^/]+)\/snapshot)$/.exec(path);
    if (!m) throw new HttpError(404, 'no such collab route');
    const boardId = decodeURIComponent(m[1]!);
    const auth = req.headers.authorization;
    const answer: HttpAnswer =
      m[2] === undefined
        ? getOps(world, auth, boardId, query)
        : getSnapshot(world, auth, boardId, decodeURIComponent(m[2]), faults.take('snapshot-unmade', target) !== undefined);
    if (answer.status === 200) return sendBytes(res, answer.body);
    return sendText(res, answer.status, answer.message);
  }

  // The object store sees the world of the moment, across resets.
  const objects = {
    get world() {
      return world;
    },
    faults,
    now: () => clock.now(),
  };

  async function route(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const origin = req.headers.origin;
    if (!originAllowed(origin, origins)) return sendText(res, 403, 'origin not allowed');
    for (const [k, v] of Object.entries(corsHeaders(origin))) res.setHeader(k, v);
    if (req.method === 'OPTIONS') {
      res.writeHead(204);
      res.end();
      return;
    }
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const path = url.pathname;
    if (path === '/healthz') return sendText(res, 200, 'ok');
    if (path.startsWith(`${MEDIA_PATH}/`) && testMode) return media.handle(req, res, path);
    if (path.startsWith('/__test/') && testMode) return handleControl(ctx, req, res, path);
    if (path.startsWith(MATH_VARIANT_PREFIX) && testMode) return serveMathVariant(req, res, path);
    if (path.startsWith(`${CONTEXT}/collab/`)) return collabHttp(req, res, path, url.searchParams);
    if (path === `${CONTEXT}/graphql`) return gql.handle(req, res);
    if (path.startsWith(UPLOADS_PATH)) return receiveObject(objects, req, res, path, decodeURIComponent(path.slice(UPLOADS_PATH.length)), url.searchParams);
    const logo = /^\/edu\/schools\/([^/]+)\/logo$/.exec(path);
    if (logo) return serveSchoolLogo(world, req, res, decodeURIComponent(logo[1]!));
    if (path.startsWith(REVIEW_FILES_PATH)) return serveReviewFile(req, res, path, url.searchParams, clock.now(), (id) => reviewFileOf(world, id));
    if (path.startsWith(OBJECTS_PATH)) return serveObject(objects, req, res, path, decodeURIComponent(path.slice(OBJECTS_PATH.length)), url.searchParams);
    if (await update.handle(req, res, path)) return;
    if (app && path !== CONTEXT && !path.startsWith(`${CONTEXT}/`) && !path.startsWith('/__test/')) return app.serve(req, res, path);
    throw new HttpError(404, 'not found');
  }

  const http = createServer((req, res) => {
    route(req, res).catch((e: unknown) => {
      const status = e instanceof HttpError ? e.status : 500;
      if (status === 500) log(`error: ${(e as Error).stack ?? String(e)}`);
      // A body cut off unread leaves the connection unusable for another request.
      if (status === 413 && !res.headersSent) res.setHeader('Connection', 'close');
      if (res.headersSent) res.destroy();
      else if (e instanceof HttpError && e.code) sendJson(res, status, { code: e.code, ...(e.reason ? { reason: e.reason } : {}), message: e.message });
      else sendText(res, status, (e as Error).message);
    });
  });

  const collabWss = new WebSocketServer({
    noServer: true,
    maxPayload: 64 * 1024,
    // Select our protocol and never echo the bearer one.
    handleProtocols: (offered) => (offered.has(COLLAB_PROTOCOL) ? COLLAB_PROTOCOL : false),
  });

  http.on('upgrade', (req: IncomingMessage, socket: Duplex, head: Buffer) => {
    const refuse = (status: number, text: string) => {
      socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    };
    if (!originAllowed(req.headers.origin, origins)) return refuse(403, 'Forbidden');
    let path: string;
    try {
      path = new URL(req.url ?? '/', 'http://127.0.0.1').pathname;
    } catch {
      return refuse(400, 'Bad Request');
    }
    const protocols = parseProtocols(req.headers['sec-websocket-protocol']);
    if (path === `${CONTEXT}/collab`) {
      if (!protocols.includes(COLLAB_PROTOCOL)) return refuse(400, 'Bad Request');
      collabWss.handleUpgrade(req, socket, head, (ws) => hub.attach(ws, protocols, socket));
      return;
    }
    if (path === `${CONTEXT}/ws`) return rt.upgrade(req, socket, head, protocols);
    if (path === MEDIA_PATH && testMode) return media.upgrade(req, socket, head);
    refuse(404, 'Not Found');
  });

  await new Promise<void>((resolve, reject) => {
    http.once('error', reject);
    http.listen(opts.port ?? DEFAULT_PORT, opts.host ?? '127.0.0.1', () => resolve());
  });
  const port = (http.address() as AddressInfo).port;
  // The page served from here calls here: its own origin.
  if (app) for (const host of ['127.0.0.1', 'localhost']) origins.add(`http://${host}:${port}`);

  return {
    ...ctx,
    get world() {
      return world;
    },
    clock,
    faults,
    hub,
    testMode,
    app,
    update,
    reset: ctx.reset,
    lessons,
    demoTeacher,
    port,
    url: `http://127.0.0.1:${port}`,
    async close() {
      demoTeacher?.stop();
      lessons.stop();
      hub.dispose();
      rt.dispose();
      media.close();
      for (const c of collabWss.clients) c.terminate();
      collabWss.close();
      http.closeAllConnections();
      await new Promise<void>((r) => http.close(() => r()));
    },
  };
}
