// The test school server's fan-out against the least a board server can do
// with the same frames (tests/load/bare-broadcast.ts). A class of students,
// spread over several load processes so that no one client loop sets the
// pace, writes strokes on one board at a given rate, evenly spaced or each
// student at random; every student times the delivery of every op it
// receives, its own echo and everyone else's.
// Each round starts three servers afresh: the test school server and two
// bare ones, the second of which stands in as the calibration (how far two
// equal servers come apart here). All three warm up, then take turns being
// measured, in an order that moves on every round and turn, so that a busy
// machine slows each alike; each writes a little again right before its
// measured turn. Per server and round: delivery p50 / p99 and
// the server process's CPU per op, split by thread.

import { fork, type ChildProcess } from 'node:child_process';
import type { Arrivals, FromStudents, ToStudents } from './fan-out-messages';
import { BOARD, classSeed, control, loadToken, procTimes, quantile, startProcess, startSchool, threadCpuUs, type ServerProcess } from './school-process';

export interface FanOutOptions {
  students: number;
  /** Load processes the students are spread over. */
  processes: number;
  /** How long the students write in each round. */
  seconds: number;
  /** Ops a second per student. */
  rate: number;
  /** How the ops are spread in time: evenly over the class, or each student's a Poisson stream. */
  arrivals: Arrivals;
  /** Rounds; each starts the servers afresh and warms them up. */
  rounds: number;
  /** Measured turns of each server in a round. */
  turns: number;
  /** Writing before each server's measured part of a round. */
  warmupSeconds: number;
  /** Writing right before each measured turn. */
  rewarmSeconds: number;
  /** Reset the test school server's world before each of its writings, not once a round. */
  resetEachRun?: boolean;
  /** The test school server's entry (another version of it, to compare). */
  school?: string;
  log?: (line: string) => void;
}

export interface FanOutSide {
  ops: number;
  /** Op deliveries timed, one per op and receiver. */
  deliveries: number;
  deliveryP50Ms: number;
  deliveryP99Ms: number;
  serverCpuUsPerOp: number;
  /** Of it on the main thread (the event loop). */
  mainCpuUsPerOp: number;
  /** Of it on V8's worker threads: garbage collection and compilation. */
  v8CpuUsPerOp: number;
  /** The part of it spent in the server's own code rather than the kernel (to the 10 ms tick). */
  serverUserShare: number;
  /** CPU of the busiest load process over the round, as a share of one core. */
  loadBusiest: number;
  rejects: number;
  outOfOrder: number;
}

export const SIDES = ['school', 'bare', 'calibration'] as const;
export type Side = (typeof SIDES)[number];

/** `calibration`: the second bare server. */
export type FanOutRound = Record<Side, FanOutSide>;

class LoadProcess {
  private waiting: { type: FromStudents['type']; ok: (m: FromStudents) => void; fail: (e: Error) => void }[] = [];
  private failure: Error | null = null;

  private constructor(private readonly child: ChildProcess) {
    child.on('message', (m: FromStudents) => {
      if (m.type === 'failed') return this.fail(new Error(m.reason));
      const i = this.waiting.findIndex((w) => w.type === m.type);
      if (i >= 0) this.waiting.splice(i, 1)[0]!.ok(m);
    });
    child.once('exit', (code) => this.fail(new Error(`load process ended (${code})`)));
  }

  static async start(): Promise<LoadProcess> {
    const p = new LoadProcess(
      fork(new URL('./fan-out-students.ts', import.meta.url), [], { execArgv: ['--import', 'tsx'], serialization: 'advanced', stdio: 'inherit' }),
    );
    await p.next('started');
    return p;
  }

  private fail(e: Error): void {
    this.failure ??= e;
    for (const w of this.waiting.splice(0)) w.fail(e);
  }

  next<T extends FromStudents['type']>(type: T, timeoutMs = 120_000): Promise<Extract<FromStudents, { type: T }>> {
    if (this.failure) return Promise.reject(this.failure);
    return new Promise((ok, fail) => {
      const t = setTimeout(() => fail(new Error(`no ${type} from a load process within ${timeoutMs} ms`)), timeoutMs);
      this.waiting.push({
        type,
        ok: (m) => (clearTimeout(t), ok(m as Extract<FromStudents, { type: T }>)),
        fail: (e) => (clearTimeout(t), fail(e)),
      });
    });
  }

  tell(m: ToStudents): void {
    this.child.send(m);
  }

  exit(): void {
    if (this.child.connected) this.tell({ type: 'exit' });
  }
}

const BARE = 'tests/load/bare-broadcast.ts';

const micros = () => Number(process.hrtime.bigint() / 1000n);

/** One server's round: connect everyone, write, wait for every delivery, disconnect. */
let runs = 0;

async function round(server: ServerProcess, load: LoadProcess[], o: FanOutOptions): Promise<FanOutSide> {
  const run = runs++;
  const per = Math.ceil(o.students / load.length);
  const parts = load.map((_, p) => Array.from({ length: Math.min(per, o.students - p * per) }, (_, k) => p * per + k));
  const ready = load.map((l) => l.next('ready'));
  load.forEach((l, p) => l.tell({ type: 'connect', url: server.url, board: BOARD, students: parts[p]!.map((index) => ({ index, token: loadToken(index) })) }));
  await Promise.all(ready);
  const pid = server.child.pid!;
  const cpu0 = threadCpuUs(pid);
  const times0 = procTimes(pid);
  const t0 = micros();
  const sent = load.map((l) => l.next('sent'));
  for (const l of load) l.tell({ type: 'write', startAtUs: t0 + 200_000, gapMs: 1000 / o.rate, classSize: o.students, seconds: o.seconds, arrivals: o.arrivals, run });
  const ops = (await Promise.all(sent)).reduce((n, m) => n + m.sent, 0);
  const done = load.map((l) => l.next('done'));
  for (const l of load) l.tell({ type: 'expect', broadcasts: ops });
  const reports = await Promise.all(done);
  const cpu1 = threadCpuUs(pid);
  const times = procTimes(pid);
  const user = times.userUs - times0.userUs;
  const system = times.systemUs - times0.systemUs;
  const wall = micros() - t0;
  const closed = load.map((l) => l.next('closed'));
  for (const l of load) l.tell({ type: 'close' });
  await Promise.all(closed);
  const all = new Float64Array(reports.reduce((n, r) => n + r.deliveriesUs.length, 0));
  let k = 0;
  for (const r of reports) for (const d of r.deliveriesUs) all[k++] = d;
  all.sort();
  const main = cpu1.main - cpu0.main;
  const v8 = cpu1.v8 - cpu0.v8;
  return {
    ops,
    deliveries: all.length,
    deliveryP50Ms: quantile(all, 0.5) / 1000,
    deliveryP99Ms: quantile(all, 0.99) / 1000,
    serverCpuUsPerOp: (main + v8 + cpu1.other - cpu0.other) / ops,
    mainCpuUsPerOp: main / ops,
    v8CpuUsPerOp: v8 / ops,
    serverUserShare: user / (user + system),
    loadBusiest: Math.max(...reports.map((r) => r.cpuUs)) / wall,
    rejects: reports.reduce((n, r) => n + r.rejects, 0),
    outOfOrder: reports.reduce((n, r) => n + r.outOfOrder, 0),
  };
}

/** A server's turns of a round as one: deliveries weighed by their count, CPU by the ops. */
function together(turns: FanOutSide[]): FanOutSide {
  const ops = turns.reduce((n, t) => n + t.ops, 0);
  const deliveries = turns.reduce((n, t) => n + t.deliveries, 0);
  const byOps = (pick: (t: FanOutSide) => number) => turns.reduce((n, t) => n + pick(t) * t.ops, 0) / ops;
  const byDeliveries = (pick: (t: FanOutSide) => number) => turns.reduce((n, t) => n + pick(t) * t.deliveries, 0) / deliveries;
  return {
    ops,
    deliveries,
    deliveryP50Ms: byDeliveries((t) => t.deliveryP50Ms),
    deliveryP99Ms: byDeliveries((t) => t.deliveryP99Ms),
    serverCpuUsPerOp: byOps((t) => t.serverCpuUsPerOp),
    mainCpuUsPerOp: byOps((t) => t.mainCpuUsPerOp),
    v8CpuUsPerOp: byOps((t) => t.v8CpuUsPerOp),
    serverUserShare: byOps((t) => t.serverUserShare),
    loadBusiest: Math.max(...turns.map((t) => t.loadBusiest)),
    rejects: turns.reduce((n, t) => n + t.rejects, 0),
    outOfOrder: turns.reduce((n, t) => n + t.outOfOrder, 0),
  };
}

/** The order of a round's turn: each server first as often as the others over the rounds, and last as often. */
export function turnOrder(round: number, turn: number): Side[] {
  const k = (round + turn) % SIDES.length;
  const order = [...SIDES.slice(k), ...SIDES.slice(0, k)];
  return (Math.floor(round / SIDES.length) + turn) % 2 ? order.reverse() : order;
}

export async function runFanOut(o: FanOutOptions): Promise<FanOutRound[]> {
  const log = o.log ?? (() => {});
  const load: LoadProcess[] = [];
  const { seed } = classSeed(o.students);
  try {
    for (let p = 0; p < o.processes; p++) load.push(await LoadProcess.start());
    const rounds: FanOutRound[] = [];
    for (let r = 0; r < o.rounds; r++) {
      // Fresh processes every round: a process's own layout in memory can make it a few per cent
      // dearer than another running the same code, for as long as it lives.
      const list = await Promise.all([startSchool(o.school), startProcess(BARE), startProcess(BARE)]);
      const servers: Record<Side, ServerProcess> = { school: list[0], bare: list[1], calibration: list[2] };
      try {
        // The class fills the board over the round as over a lesson; each writing's ids are its own.
        // (Reset before every writing, the school's compiled code would meet new objects each time.)
        const run = async (side: Side, seconds: number) => {
          if (side === 'school' && o.resetEachRun) await control(servers.school.url, 'reset', { seed });
          return round(servers[side], load, { ...o, seconds });
        };
        if (!o.resetEachRun) await control(servers.school.url, 'reset', { seed });
        // All warm up first, so that none is measured while it is still being compiled.
        for (const side of turnOrder(r, 0)) await run(side, o.warmupSeconds);
        const turns: Record<Side, FanOutSide[]> = { school: [], bare: [], calibration: [] };
        for (let t = 0; t < o.turns; t++) {
          for (const side of turnOrder(r, t)) {
            // A server that sat idle while the others wrote has had code dropped by its collector:
            // it writes a little first, so that what is measured is not its compiling that again.
            if (o.rewarmSeconds > 0) await run(side, o.rewarmSeconds);
            const s = await run(side, o.seconds);
            turns[side].push(s);
            log(
              `${o.arrivals} round ${r + 1} turn ${t + 1} ${side}: ${s.ops} ops, delivery p50 ${s.deliveryP50Ms.toFixed(2)} ms p99 ${s.deliveryP99Ms.toFixed(2)} ms, ${s.serverCpuUsPerOp.toFixed(0)} µs CPU per op (main thread ${s.mainCpuUsPerOp.toFixed(0)}, V8 workers ${s.v8CpuUsPerOp.toFixed(0)}; ${(100 * s.serverUserShare).toFixed(0)} % user)`,
            );
          }
        }
        rounds.push({ school: together(turns.school), bare: together(turns.bare), calibration: together(turns.calibration) });
      } finally {
        for (const s of list) await s.close();
      }
    }
    return rounds;
  } finally {
    for (const l of load) l.exit();
  }
}
