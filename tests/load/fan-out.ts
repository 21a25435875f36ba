// The test school server's fan-out against the least a board server can do
// with the same frames (tests/load/bare-broadcast.ts). A class of students,
// spread over several load processes so that no one client loop sets the
// pace, writes strokes on one board at a given rate, evenly spaced or each
// student at random; every student times the delivery of every op it
// receives, its own echo and everyone else's.
// Rounds alternate between the two servers (which goes first swaps each
// round), so that a busy machine slows both alike; each round starts both
// afresh and warms them up before measuring. Per server and round:
// delivery p50 / p99 and the server process's CPU per op.

import { fork, type ChildProcess } from 'node:child_process';
import type { Arrivals, FromStudents, ToStudents } from './fan-out-messages';
import { BOARD, classSeed, control, cpuTimeUs, loadToken, procTimes, quantile, startProcess, startSchool, type ServerProcess } from './school-process';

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
  /** Rounds; each starts both servers afresh, warms them up and measures each once. */
  rounds: number;
  /** Writing before each server's measured part of a round. */
  warmupSeconds: number;
  /** Measure a second bare server in the test school server's place: how far apart two equal servers come out. */
  calibrate?: boolean;
  log?: (line: string) => void;
}

export interface FanOutSide {
  ops: number;
  /** Op deliveries timed, one per op and receiver. */
  deliveries: number;
  deliveryP50Ms: number;
  deliveryP99Ms: number;
  serverCpuUsPerOp: number;
  /** The part of it spent in the server's own code rather than the kernel (to the 10 ms tick). */
  serverUserShare: number;
  /** CPU of the busiest load process over the round, as a share of one core. */
  loadBusiest: number;
  rejects: number;
  outOfOrder: number;
}

export interface FanOutRound {
  school: FanOutSide;
  bare: FanOutSide;
}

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
async function round(server: ServerProcess, load: LoadProcess[], o: FanOutOptions): Promise<FanOutSide> {
  const per = Math.ceil(o.students / load.length);
  const parts = load.map((_, p) => Array.from({ length: Math.min(per, o.students - p * per) }, (_, k) => p * per + k));
  const ready = load.map((l) => l.next('ready'));
  load.forEach((l, p) => l.tell({ type: 'connect', url: server.url, board: BOARD, students: parts[p]!.map((index) => ({ index, token: loadToken(index) })) }));
  await Promise.all(ready);
  const pid = server.child.pid!;
  const cpu0 = cpuTimeUs(pid);
  const times0 = procTimes(pid);
  const t0 = micros();
  const sent = load.map((l) => l.next('sent'));
  for (const l of load) l.tell({ type: 'write', startAtUs: t0 + 200_000, gapMs: 1000 / o.rate, classSize: o.students, seconds: o.seconds, arrivals: o.arrivals });
  const ops = (await Promise.all(sent)).reduce((n, m) => n + m.sent, 0);
  const done = load.map((l) => l.next('done'));
  for (const l of load) l.tell({ type: 'expect', broadcasts: ops });
  const reports = await Promise.all(done);
  const cpu = cpuTimeUs(pid) - cpu0;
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
  return {
    ops,
    deliveries: all.length,
    deliveryP50Ms: quantile(all, 0.5) / 1000,
    deliveryP99Ms: quantile(all, 0.99) / 1000,
    serverCpuUsPerOp: cpu / ops,
    serverUserShare: user / (user + system),
    loadBusiest: Math.max(...reports.map((r) => r.cpuUs)) / wall,
    rejects: reports.reduce((n, r) => n + r.rejects, 0),
    outOfOrder: reports.reduce((n, r) => n + r.outOfOrder, 0),
  };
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
      const servers = await Promise.all([o.calibrate ? startProcess(BARE) : startSchool(), startProcess(BARE)]);
      try {
        const [school, bare] = servers;
        const run = async (side: 'school' | 'bare', seconds: number) => {
          if (side === 'school' && !o.calibrate) await control(school.url, 'reset', { seed });
          return round(side === 'school' ? school : bare, load, { ...o, seconds });
        };
        // Both warm up first, so that neither is measured while it is still being compiled.
        await run('school', o.warmupSeconds);
        await run('bare', o.warmupSeconds);
        const result: Partial<FanOutRound> = {};
        for (const side of r % 2 ? (['bare', 'school'] as const) : (['school', 'bare'] as const)) {
          const s = (result[side] = await run(side, o.seconds));
          log(`${o.arrivals} round ${r + 1} ${side}: ${s.ops} ops, delivery p50 ${s.deliveryP50Ms.toFixed(2)} ms p99 ${s.deliveryP99Ms.toFixed(2)} ms, ${s.serverCpuUsPerOp.toFixed(0)} µs CPU per op (${(100 * s.serverUserShare).toFixed(0)} % user)`);
        }
        rounds.push(result as FanOutRound);
      } finally {
        for (const s of servers) await s.close();
      }
    }
    return rounds;
  } finally {
    for (const l of load) l.exit();
  }
}
