// The room at class scale (not a test): 250 students watch one lesson on the
// realtime channel of the test school server (in its own process) while the
// class's notices go out one after another: the teacher's session notices
// (the room's realtime fan-out), chat messages with their bodies, hands going
// up, and a quick check's counts after every student answered at once. Each
// notice is timed from the request that causes it to its arrival at every
// student. The reference is a bare WebSocket broadcast that sends the very
// frames the school sent, one `ws.send` per connection; the ratios say what
// the school's checks, versions and audiences cost.
// Run: npx tsx tests/bench/room-load.ts [--students 250] [--events 100] [--rounds 3]

import { performance } from 'node:perf_hooks';
import { parseArgs } from 'node:util';
import { WebSocket } from 'ws';
import { classSeed, control, cpuTimeUs, loadToken, quantile, startProcess, startSchool, type ServerProcess } from '../load/school-process';
import { harness } from './measure';

const SESSION = 'ses-toan-12';
const { values } = parseArgs({ options: { students: { type: 'string', default: '250' }, events: { type: 'string', default: '100' }, rounds: { type: 'string', default: '3' } } });
const N = Number(values.students);
const EVENTS = Number(values.events);
const ROUNDS = Number(values.rounds);

interface Got {
  at: number;
  type: string;
  raw: string;
}

/** One student's realtime connection: every frame with its arrival time. */
class Receiver {
  readonly got: Got[] = [];
  private readonly counts = new Map<string, number>();
  /** The quick check's last counts, summed. */
  answered = 0;
  constructor(
    readonly ws: WebSocket,
    private readonly heard: () => void,
  ) {
    ws.on('message', (data: Buffer) => {
      const at = performance.now();
      const raw = data.toString();
      const m = JSON.parse(raw) as { type: string; counts?: number[] };
      this.got.push({ at, type: m.type, raw });
      this.counts.set(m.type, (this.counts.get(m.type) ?? 0) + 1);
      if (m.type === 'activity.quickcheck.changed' && m.counts) this.answered = m.counts.reduce((a, b) => a + b, 0);
      this.heard();
    });
    ws.on('error', () => {});
  }
  count(type: string): number {
    return this.counts.get(type) ?? 0;
  }
}

/** The class: N receivers, and a way to wait until each has heard something. */
class Class {
  readonly receivers: Receiver[] = [];
  private readonly waiting = new Set<{ done: () => boolean; ok: () => void }>();
  private readonly heard = () => {
    for (const w of this.waiting) {
      if (!w.done()) continue;
      this.waiting.delete(w);
      w.ok();
    }
  };

  async open(url: string, token: (i: number) => string | null, watch: boolean): Promise<void> {
    const ws = url.replace(/^http/, 'ws');
    await Promise.all(
      Array.from({ length: N }, async (_, i) => {
        const t = token(i);
        const sock = new WebSocket(`${ws}/edu/ws`, t ? [`bearer.${t}`, 'moravine.rt.v1'] : ['moravine.rt.v1']);
        await new Promise((ok, fail) => (sock.once('open', ok), sock.once('error', fail)));
        const r = new Receiver(sock, this.heard);
        this.receivers.push(r);
        if (watch) {
          sock.send(JSON.stringify({ type: 'watch', session_id: SESSION, caps: ['chat.message'] }));
          await this.until(() => r.count('watching') > 0);
        }
      }),
    );
  }

  until(done: () => boolean, ms = 30_000): Promise<void> {
    if (done()) return Promise.resolve();
    return new Promise((ok, fail) => {
      const w = { done, ok: () => (clearTimeout(t), ok()) };
      const t = setTimeout(() => (this.waiting.delete(w), fail(new Error('not every student heard it'))), ms);
      this.waiting.add(w);
    });
  }

  close(): void {
    for (const r of this.receivers) r.ws.terminate();
  }
}

interface Kind {
  name: string;
  type: string;
  /** Makes the school send its k-th notice of the kind. */
  cause(url: string, k: number, ids: string[]): Promise<void>;
}

const KINDS: Kind[] = [
  { name: 'realtime fan-out (session notice)', type: 'session.changed', cause: (url) => control(url, 'rt/emit', { session: SESSION, message: { type: 'session.changed', parts: ['session'] } }) },
  { name: 'chat message with its body', type: 'chat.message', cause: (url, k, ids) => control(url, `room/${SESSION}/chat-post`, { from: ids[k % ids.length], body: `Bạn ơi, câu ${k} làm thế nào?` }) },
  { name: 'hand raised', type: 'hands.changed', cause: (url, k, ids) => control(url, `room/${SESSION}/hands`, { accountId: ids[k % ids.length], up: true }) },
];

interface Side {
  delays: number[];
  cpuUs: number;
  events: number;
}

/** Sends the kind's notices one at a time, each waited for at every student. */
async function timeKind(cls: Class, pid: number, send: (k: number) => Promise<void>, type: string, events: number): Promise<Side> {
  const base = cls.receivers.map((r) => r.count(type));
  const delays: number[] = [];
  const cpu0 = cpuTimeUs(pid);
  for (let k = 0; k < events; k++) {
    const t0 = performance.now();
    await send(k);
    await cls.until(() => cls.receivers.every((r, i) => r.count(type) >= base[i]! + k + 1));
    for (const [i, r] of cls.receivers.entries()) delays.push(r.got.filter((g) => g.type === type)[base[i]! + k]!.at - t0);
  }
  return { delays, cpuUs: cpuTimeUs(pid) - cpu0, events };
}

/** Every student answers the open quick check at once; from the last answer sent to the final counts at every student. */
async function quickCheck(cls: Class, url: string, ids: string[]): Promise<{ ms: number; frames: string[] }> {
  await control(url, `room/${SESSION}/quick-check`, { action: 'open', kind: 'LETTER', optionCount: 4, question: '6 × 7?' });
  const counted = (raw: string) => ((JSON.parse(raw) as { counts?: number[] }).counts ?? []).reduce((a, b) => a + b, 0);
  await Promise.all(ids.map((accountId, i) => control(url, `room/${SESSION}/quick-check`, { action: 'answer', accountId, value: 1 + (i % 4) })));
  const t0 = performance.now();
  await cls.until(() => cls.receivers.every((r) => r.answered === ids.length));
  const arrivals = cls.receivers.map((r) => r.got.find((g) => g.type === 'activity.quickcheck.changed' && counted(g.raw) === ids.length)!);
  const ms = Math.max(...arrivals.map((g) => g.at - t0));
  await control(url, `room/${SESSION}/quick-check`, { action: 'clear' });
  return { ms, frames: [arrivals[0]!.raw] };
}

async function bareSend(url: string, frame: string): Promise<void> {
  const res = await fetch(`${url}/send`, { method: 'POST', body: frame });
  if (!res.ok) throw new Error(`bare send: ${res.status}`);
  await res.arrayBuffer();
}

const fmt = (x: number, d = 2) => (Number.isFinite(x) ? x.toFixed(d) : '–');
const stats = (xs: number[]) => {
  const s = Float64Array.from(xs).sort();
  return { p50: quantile(s, 0.5), p99: quantile(s, 0.99) };
};
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

console.log(harness());
console.log(`${N} students watching one lesson, ${EVENTS} notices of each kind a round, one at a time, each waited for at every student; ${ROUNDS} rounds, both servers started afresh each round`);
const rows = new Map<string, { school: Side[]; bare: Side[] }>();
const qc: { school: number[]; bare: number[] } = { school: [], bare: [] };
for (let round = 0; round < ROUNDS; round++) {
  const { seed, ids } = classSeed(N);
  let school: ServerProcess | null = await startSchool();
  let bare: ServerProcess | null = null;
  const cls = new Class();
  const bareCls = new Class();
  try {
    await control(school.url, 'reset', { seed });
    await cls.open(school.url, loadToken, true);
    const replay = new Map<string, string[]>();
    for (const kind of KINDS) {
      // A few notices first so that both sides run warm.
      await timeKind(cls, school.child.pid!, (k) => kind.cause(school!.url, EVENTS + k, ids), kind.type, 5);
      const before = cls.receivers[0]!.got.length;
      const side = await timeKind(cls, school.child.pid!, (k) => kind.cause(school!.url, k, ids), kind.type, EVENTS);
      replay.set(kind.type, cls.receivers[0]!.got.slice(before).filter((g) => g.type === kind.type).map((g) => g.raw));
      (rows.get(kind.name) ?? rows.set(kind.name, { school: [], bare: [] }).get(kind.name)!).school.push(side);
    }
    const q = await quickCheck(cls, school.url, ids);
    qc.school.push(q.ms);
    cls.close();
    await school.close();
    school = null;

    bare = await startProcess('tests/load/bare-rt-broadcast.ts');
    await bareCls.open(bare.url, () => null, false);
    for (const kind of KINDS) {
      const frames = replay.get(kind.type)!;
      await timeKind(bareCls, bare.child.pid!, (k) => bareSend(bare!.url, frames[k % frames.length]!), kind.type, 5);
      rows.get(kind.name)!.bare.push(await timeKind(bareCls, bare.child.pid!, (k) => bareSend(bare!.url, frames[k]!), kind.type, EVENTS));
    }
    const t0 = performance.now();
    await bareSend(bare.url, q.frames[0]!);
    await bareCls.until(() => bareCls.receivers.every((r) => r.count('activity.quickcheck.changed') > 0));
    qc.bare.push(Math.max(...bareCls.receivers.map((r) => r.got.find((g) => g.type === 'activity.quickcheck.changed')!.at - t0)));
  } finally {
    cls.close();
    bareCls.close();
    await school?.close();
    await bare?.close();
  }
  console.error(`[room-load] round ${round + 1} of ${ROUNDS} done`);
}

console.log('\nkind | school p50 / p99 ms | bare p50 / p99 ms | ratio p50 / p99 | school CPU µs per notice | bare CPU µs per notice | CPU ratio (medians over rounds)');
for (const [name, { school, bare }] of rows) {
  const m = (sides: Side[], pick: (s: Side) => number) => median(sides.map(pick));
  const s50 = m(school, (s) => stats(s.delays).p50);
  const s99 = m(school, (s) => stats(s.delays).p99);
  const b50 = m(bare, (s) => stats(s.delays).p50);
  const b99 = m(bare, (s) => stats(s.delays).p99);
  const sc = m(school, (s) => s.cpuUs / s.events);
  const bc = m(bare, (s) => s.cpuUs / s.events);
  console.log(`${name} | ${fmt(s50)} / ${fmt(s99)} | ${fmt(b50)} / ${fmt(b99)} | ${fmt(s50 / b50)}× / ${fmt(s99 / b99)}× | ${fmt(sc, 0)} | ${fmt(bc, 0)} | ${fmt(sc / bc)}×`);
}
console.log(`quick check, ${N} answers at once: the final counts at every student ${fmt(median(qc.school))} ms after the last answer (paced at most four pushes a second) | bare, the same frame: ${fmt(median(qc.bare))} ms`);
