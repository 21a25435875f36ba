// A whole class on one board: N simulated students against the test school
// server in a process of its own, each a real BoardSync over the memory
// queue and a real realtime client, all on one class board and session.
// Every student writes strokes at a steady rate within its op budget, the
// scripted teacher turns pages and changes permissions, then a tenth of the
// students lose their network for a while and get it back. What came out:
// ops committed, lost and committed twice, send-to-echo times, send to
// arrival at every student, CPU per op on both sides, server memory, the
// reconnect spread, rate closes.

import { fromBinary } from '@bufbuild/protobuf';
import { WebSocket } from 'ws';
import { BoardEngine } from '@moravine/classroom-kit/board/engine';
import { initPage } from '@moravine/classroom-kit/board/engine/fake-board';
import { ops, type BObject } from '@moravine/classroom-kit/board/model';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import { BoardSync, type SyncSocket } from '@moravine/classroom-kit/board/sync';
import { GetOpsResponseSchema, PageSnapshotSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/collab_pb';
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { RtClient, type RtSocket } from '../../src/lib/rt';
import { ScriptedTeacher } from '../../test-server/src/collab/teacher-client';
import { BOARD, classSeed, control, loadToken, procStats, quantile, startSchool } from './school-process';

const SESSION = 'ses-toan-12';
const PAGES = ['pg-1', 'pg-2'];
const TEACHER = 'seed.gv-lan';

export interface LoadOptions {
  students: number;
  /** How long the students write. */
  seconds: number;
  /** Ops a second per student (the server's budget is 40). */
  rate: number;
  /** The network of a tenth of the students is cut this long, in the middle of the run. */
  cutSeconds: number;
  /** Students with a whole engine, whose pages are compared with the server's at the end. */
  engines: number;
  log?: (line: string) => void;
}

export interface LoadFigures {
  students: number;
  sent: number;
  committed: number;
  rejected: number;
  lost: number;
  twice: number;
  /** Send to echo, students never cut. */
  echoP50: number;
  echoP99: number;
  /** Send to arrival at every student, the sender's echo included; neither sender nor receiver cut. */
  deliveryP50: number;
  deliveryP99: number;
  /** Send to echo of the cut students, their ops waiting through the cut included. */
  echoCutP99: number;
  /** Client CPU per op delivered to one student (every op reaches every student). */
  clientCpuUsPerOp: number;
  serverCpuUsPerOp: number;
  serverRssMb: number;
  /** First to last reconnection of the cut students after the network came back. */
  reconnectSpreadMs: number;
  rateCloses: number;
  /** Engines whose pages differ from the server's snapshot at the end. */
  pagesDiffering: number;
  /** Students that did not receive every committed op exactly once, in order. */
  streamsBroken: number;
  /** The teacher's page turns and permission changes refused, or not answered within 3 s. */
  teacherRefused: number;
  teacherUnanswered: number;
}

/** Sockets that can lose the network: open ones drop, new ones fail, until it comes back. */
class Network {
  cut = false;
  private readonly open = new Set<WebSocket>();

  constructor(private readonly closed: (code: number) => void) {}

  socket(url: string, protocols: string[]): WebSocket {
    const ws = new WebSocket(url, protocols);
    this.open.add(ws);
    ws.once('close', (code) => {
      this.open.delete(ws);
      this.closed(code);
    });
    if (this.cut) queueMicrotask(() => ws.terminate());
    return ws;
  }

  drop(): void {
    this.cut = true;
    for (const ws of this.open) ws.terminate();
  }
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Student {
  id: string;
  token: string;
  net: Network;
  sync: BoardSync;
  rt: RtClient;
  engine: BoardEngine | null;
  /** opId → when it was sent (performance.now), until its echo. */
  sentAt: Map<string, number>;
  sent: string[];
  /** Seqs delivered, in the order they came. */
  seqs: number[];
  echo: number[];
  online: boolean;
  backAt: number | null;
}

export async function runClassLoad(o: LoadOptions): Promise<LoadFigures> {
  const log = o.log ?? (() => {});
  const server = await startSchool();
  const students: Student[] = [];
  let teacher: ScriptedTeacher | null = null;
  let writing: ReturnType<typeof setInterval>[] = [];
  try {
    const { seed, ids } = classSeed(o.students);
    await control(server.url, 'reset', { seed });
    const wsUrl = server.url.replace('http', 'ws');
    let rateCloses = 0;
    let restoredAt = 0;
    const cutStudents = new Set<Student>();
    // When each op of a student never cut was sent, for its delivery to every other.
    const sentBy = new Map<string, number>();
    const deliveries: number[] = [];
    const perm = { writers: ids, auto: false, stage: '', version: 0 };
    ids.forEach((id, i) => {
      const token = loadToken(i);
      const net = new Network((code) => {
        if (code === 1008 || code === 1013) rateCloses++;
      });
      const get = async (path: string) => {
        const res = await fetch(`${server.url}/edu/collab/boards/${BOARD}${path}`, { headers: { Authorization: `Bearer ${token}`, 'X-Requested-With': 'moravine' } });
        if (!res.ok) throw new Error(`collab ${res.status}`);
        return new Uint8Array(await res.arrayBuffer());
      };
      const s: Student = { id, token, net, sync: null!, rt: null!, engine: null, sentAt: new Map(), sent: [], seqs: [], echo: [], online: false, backAt: null };
      s.sync = new BoardSync({
        boardId: BOARD,
        url: `${wsUrl}/edu/collab`,
        protocols: () => [`bearer.${token}`, 'moravine.collab.v1'],
        fetchOps: (since, limit, page) => get(`/ops?since=${since}&limit=${limit}${page ? `&page=${encodeURIComponent(page)}` : ''}`),
        fetchSnapshot: (page) => get(`/pages/${encodeURIComponent(page)}/snapshot`),
        socket: (url, protocols) => net.socket(url, protocols) as unknown as SyncSocket,
        queue: new MemoryQueue(),
        initial: { perm, currentPageId: PAGES[0]! },
      });
      s.sync.listen((d) => {
        s.seqs.push(d.seq);
        const from = sentBy.get(d.op.opId);
        if (from !== undefined && !cutStudents.has(s)) deliveries.push(performance.now() - from);
        const at = s.sentAt.get(d.op.opId);
        if (d.own && at !== undefined) {
          s.echo.push(performance.now() - at);
          s.sentAt.delete(d.op.opId);
        }
      });
      s.sync.subscribe(() => {
        const online = s.sync.getState().status === 'online';
        if (online && !s.online && !net.cut && restoredAt > 0 && s.backAt === null && cutStudents.has(s)) s.backAt = performance.now();
        s.online = online;
      });
      if (i < o.engines) {
        s.engine = new BoardEngine({
          sync: s.sync,
          viewer: { id, isTeacher: false },
          initial: { id: BOARD, pages: PAGES.map((p, k) => initPage(p, k)), currentPageId: PAGES[0]!, perm, closed: false },
        });
        s.engine.bind();
      }
      s.rt = new RtClient({
        url: `${wsUrl}/edu/ws`,
        protocols: () => [`bearer.${token}`, 'moravine.rt.v1'],
        onMessage: () => {},
        socket: (url, protocols) => net.socket(url, protocols) as unknown as RtSocket,
        page: null,
      });
      students.push(s);
    });
    for (const s of students.slice(0, Math.max(1, Math.floor(o.students / 10)))) cutStudents.add(s);
    for (const s of students) {
      s.sync.start();
      s.rt.start();
      s.rt.watch(SESSION);
    }
    const deadline = Date.now() + 30_000;
    while (students.some((s) => !s.online)) {
      if (Date.now() > deadline) throw new Error(`${students.filter((s) => !s.online).length} students never came online`);
      await sleep(50);
    }
    log(`${o.students} students online`);
    teacher = await ScriptedTeacher.open({ url: server.url }, TEACHER, BOARD);

    let sent = 0;
    let rejected = 0;
    let k = 0;
    const track = (s: Student, id: string) => {
      if (!id) return;
      s.sentAt.set(id, performance.now());
      if (!cutStudents.has(s)) sentBy.set(id, performance.now());
      s.sent.push(id);
      sent++;
      s.sync.whenSettled(id).then(
        (out) => {
          if (!out.ok) rejected++;
        },
        () => {},
      );
    };
    const write = (s: Student) => {
      const page = s.sync.getState().currentPageId || PAGES[0]!;
      const x = (k * 37) % 1500;
      const y = (k * 53) % 800;
      const obj: BObject = { id: `${s.id}-${++k}`, type: ObjectType.STROKE, groupId: '', zKey: `z${String(k).padStart(8, '0')}`, props: { points: [x, y, x + 20, y + 8, x + 40, y], color: 'blue', size: 2 } };
      if (s.engine) {
        if (s.engine.getState().viewPageId !== page || !s.engine.page(page)) return;
        track(s, s.engine.addObject(page, obj));
      } else track(s, s.sync.send(ops.addObject(page, obj)));
    };
    const gap = 1000 / o.rate;
    // The clocks run from the first stroke to the end of the drain.
    const cpu0 = process.cpuUsage();
    const srv0 = procStats(server.child.pid!);
    // Spread over the interval, so that the class does not write in lockstep.
    const starting = students.map(
      (s, i) =>
        new Promise<void>((ok) =>
          setTimeout(() => {
            writing.push(setInterval(() => write(s), gap));
            ok();
          }, (i * gap) / students.length),
        ),
    );
    await Promise.all(starting);
    const started = Date.now();
    const cutAt = started + Math.max(0, (o.seconds * 1000 - o.cutSeconds * 1000) / 2);
    let cutDone = false;
    let turns = 0;
    let teacherRefused = 0;
    let teacherUnanswered = 0;
    while (Date.now() - started < o.seconds * 1000) {
      await sleep(1000);
      turns++;
      // A command not answered in time is counted: at the largest sizes the teacher's client waits behind the broadcasts.
      const command = async (run: () => Promise<{ ok: boolean }>) => {
        try {
          if (!(await run()).ok) teacherRefused++;
        } catch {
          teacherUnanswered++;
        }
      };
      if (turns % 5 === 0) await command(() => teacher!.setCurrentPage(PAGES[turns % 2]!));
      if (turns % 7 === 0) await command(() => teacher!.setPermission([...ids, ...(turns % 2 ? ['u-binh'] : [])]));
      if (!cutDone && Date.now() >= cutAt) {
        cutDone = true;
        log(`cutting ${cutStudents.size} students for ${o.cutSeconds} s`);
        for (const s of cutStudents) s.net.drop();
        setTimeout(() => {
          for (const s of cutStudents) s.net.cut = false;
          restoredAt = performance.now();
        }, o.cutSeconds * 1000);
      }
    }
    for (const t of writing) clearInterval(t);
    writing = [];
    log(`${sent} ops sent; draining`);
    const drainBy = Date.now() + 60_000 + o.cutSeconds * 1000;
    while (students.some((s) => s.sync.getState().pending > 0 || !s.online) || restoredAt === 0) {
      if (Date.now() > drainBy) break;
      await sleep(100);
    }
    await sleep(500);
    const cpu = process.cpuUsage(cpu0);
    const srv = procStats(server.child.pid!);

    // The server's log, read whole.
    const log0: { seq: number; opId: string }[] = [];
    for (let since = 0; ; ) {
      const res = await fetch(`${server.url}/edu/collab/boards/${BOARD}/ops?since=${since}&limit=500`, { headers: { Authorization: `Bearer ${TEACHER}`, 'X-Requested-With': 'moravine' } });
      const r = fromBinary(GetOpsResponseSchema, new Uint8Array(await res.arrayBuffer()));
      for (const e of r.ops) log0.push({ seq: Number(e.seq), opId: e.op?.opId ?? '' });
      if (!r.more || r.ops.length === 0) break;
      since = Number(r.ops[r.ops.length - 1]!.seq);
    }
    const byId = new Map<string, number>();
    for (const e of log0) byId.set(e.opId, (byId.get(e.opId) ?? 0) + 1);
    let committed = 0;
    for (const s of students) {
      for (const id of s.sent) {
        if (byId.has(id)) committed++;
      }
    }
    // Neither committed nor refused: lost.
    const lost = sent - committed - rejected;
    const twice = [...byId.values()].filter((n) => n > 1).length;
    const last = log0.length ? log0[log0.length - 1]!.seq : 0;
    let streamsBroken = 0;
    for (const s of students) {
      const ok = s.seqs.length === last && s.seqs.every((q, i) => q === i + 1);
      if (!ok) streamsBroken++;
    }
    let pagesDiffering = 0;
    for (const s of students) {
      if (!s.engine) continue;
      for (const p of PAGES) {
        const res = await fetch(`${server.url}/edu/collab/boards/${BOARD}/pages/${p}/snapshot`, { headers: { Authorization: `Bearer ${TEACHER}`, 'X-Requested-With': 'moravine' } });
        const snap = fromBinary(PageSnapshotSchema, new Uint8Array(await res.arrayBuffer()));
        const mine = s.engine.page(p);
        if (!mine) continue;
        const theirs = new Set(snap.objects.map((ob) => ob.id));
        const same = theirs.size === mine.objects.size && [...mine.objects.keys()].every((id) => theirs.has(id));
        if (!same) pagesDiffering++;
      }
    }
    const echo = students.filter((s) => !cutStudents.has(s)).flatMap((s) => s.echo).sort((a, b) => a - b);
    const echoCut = [...cutStudents].flatMap((s) => s.echo).sort((a, b) => a - b);
    const backs = [...cutStudents].map((s) => s.backAt).filter((t): t is number => t !== null);
    const ownOps = Math.max(1, committed);
    return {
      students: o.students,
      sent,
      committed,
      rejected,
      lost,
      twice,
      echoP50: quantile(echo, 0.5),
      echoP99: quantile(echo, 0.99),
      deliveryP50: quantile(deliveries.sort((a, b) => a - b), 0.5),
      deliveryP99: quantile(deliveries, 0.99),
      echoCutP99: quantile(echoCut, 0.99),
      clientCpuUsPerOp: (cpu.user + cpu.system) / (ownOps * o.students),
      serverCpuUsPerOp: (srv.cpuUs - srv0.cpuUs) / ownOps,
      serverRssMb: srv.rssMb,
      reconnectSpreadMs: backs.length ? Math.max(...backs) - Math.min(...backs) : NaN,
      rateCloses,
      pagesDiffering,
      streamsBroken,
      teacherRefused,
      teacherUnanswered,
    };
  } finally {
    for (const t of writing) clearInterval(t);
    for (const s of students) {
      s.engine?.dispose();
      s.sync.stop();
      s.rt.stop();
    }
    teacher?.close();
    await server.close();
  }
}
