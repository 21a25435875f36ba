// A whole class on one board (not a test), in two parts.
// Fan-out: the test school server beside a bare broadcast of the same
// frames, the students spread over load processes, delivery timed at every
// receiver (tests/load/fan-out.ts). Class: for each class size, students
// writing for a minute with a network cut in the middle; the figures of
// tests/load/class-load.ts per size.
// Run: npx tsx tests/bench/class-load.ts [sizes, e.g. 10,50,100,250] [seconds] [ops a second per student]
//   [--only fan-out|class] [--students 100] [--processes 4] [--rounds 8] [--turns 2] [--round-seconds 5] [--warmup-seconds 6] [--rewarm-seconds 3]
//   [--fan-rate 1,2] [--arrivals even,random] [--school path/to/main.ts: another version of the test school server]
//   [--reset-each-run: the test school server's world reset before each writing, not once a round]

import { loadavg } from 'node:os';
import { parseArgs } from 'node:util';
import { runClassLoad } from '../load/class-load';
import { runFanOut, SIDES, type FanOutRound, type FanOutSide } from '../load/fan-out';
import type { Arrivals } from '../load/fan-out-messages';
import { harness } from './measure';

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    only: { type: 'string' },
    students: { type: 'string', default: '100' },
    processes: { type: 'string', default: '4' },
    rounds: { type: 'string', default: '8' },
    turns: { type: 'string', default: '2' },
    'round-seconds': { type: 'string', default: '5' },
    'warmup-seconds': { type: 'string', default: '6' },
    'rewarm-seconds': { type: 'string', default: '3' },
    'fan-rate': { type: 'string', default: '1' },
    arrivals: { type: 'string', default: 'even,random' },
    school: { type: 'string' },
    'reset-each-run': { type: 'boolean', default: false },
  },
});
const fmt = (x: number, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : '–');
console.log(harness());

if (values.only !== 'class') {
  for (const [rate, arrivals] of values['fan-rate'].split(',').flatMap((r) => (values.arrivals.split(',') as Arrivals[]).map((a) => [Number(r), a] as const))) {
    const o = {
      students: Number(values.students),
      processes: Number(values.processes),
      seconds: Number(values['round-seconds']),
      rate,
      rounds: Number(values.rounds),
      turns: Number(values.turns),
      warmupSeconds: Number(values['warmup-seconds']),
      rewarmSeconds: Number(values['rewarm-seconds']),
      arrivals,
      school: values.school,
      resetEachRun: values['reset-each-run'],
    };
    const rounds = await runFanOut({ ...o, log: (l) => console.error(`[fan-out] ${l}`) });
    const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
    const spread = (pick: (r: FanOutRound) => number, d = 2) => {
      const xs = rounds.map(pick);
      return `${fmt(median(xs), d)} (${fmt(Math.min(...xs), d)}–${fmt(Math.max(...xs), d)})`;
    };
    console.log(
      `\nfan-out, ${arrivals} arrivals: ${o.students} students over ${o.processes} load processes, ${o.rate} op/s each, ${rounds.length} rounds, each with the three servers started afresh and warmed up, then measured in turn ${o.turns} times for ${o.seconds} s, each after ${o.rewarmSeconds} s more of writing; the test school server reset ${o.resetEachRun ? 'before each writing' : 'once a round'}${o.school ? `; test school server from ${o.school}` : ''}`,
    );
    console.log('what | test school server | bare broadcast | second bare broadcast | test school server / bare, median (min–max over rounds) | calibration: second bare / bare');
    const row = (what: string, pick: (s: FanOutSide) => number, d = 2) =>
      console.log(
        `${what} | ${spread((r) => pick(r.school), d)} | ${spread((r) => pick(r.bare), d)} | ${spread((r) => pick(r.calibration), d)} | ${spread((r) => pick(r.school) / pick(r.bare))} | ${spread((r) => pick(r.calibration) / pick(r.bare))}`,
      );
    row('delivery p50 ms, every receiver', (s) => s.deliveryP50Ms);
    row('delivery p99 ms, every receiver', (s) => s.deliveryP99Ms);
    row('server CPU µs per op', (s) => s.serverCpuUsPerOp, 0);
    row('  of it on the main thread', (s) => s.mainCpuUsPerOp, 0);
    row("  of it on V8's workers (GC, compilation)", (s) => s.v8CpuUsPerOp, 0);
    row('  of it in user space, %', (s) => 100 * s.serverUserShare, 0);
    const sum = (pick: (r: FanOutRound) => number) => rounds.reduce((n, r) => n + pick(r), 0);
    console.log(
      `deliveries timed: ${sum((r) => r.school.deliveries)} / ${sum((r) => r.bare.deliveries)} / ${sum((r) => r.calibration.deliveries)}; refused ${sum((r) => r.school.rejects)}; out of order ${sum((r) => r.school.outOfOrder)} / ${sum((r) => r.bare.outOfOrder)} / ${sum((r) => r.calibration.outOfOrder)}; busiest load process ${fmt(100 * Math.max(...rounds.flatMap((r) => SIDES.map((s) => r[s].loadBusiest))), 0)} % of a core; load average ${loadavg().map((x) => x.toFixed(1)).join(' ')}`,
    );
  }
}

if (values.only !== 'fan-out') {
  const sizes = (positionals[0] ?? '10,50,100,250').split(',').map(Number);
  const seconds = Number(positionals[1] ?? 60);
  const rate = Number(positionals[2] ?? 1);
  console.log(`\n${seconds} s of writing at ${rate} op/s per student, a tenth of the class cut for 20 s in the middle\n`);
  console.log(
    "students | teacher commands refused / unanswered | sent | committed | refused | lost | twice | echo p50 / p99 ms | delivery p50 / p99 ms, every receiver | cut students' echo p99 ms | client CPU µs per op delivered | server CPU µs/op | server RSS MB | reconnect spread ms | 1008/1013 | streams broken | pages differing",
  );
  for (const n of sizes) {
    const f = await runClassLoad({ students: n, seconds, rate, cutSeconds: 20, engines: Math.min(5, n), log: (l) => console.error(`[${n}] ${l}`) });
    console.log(
      [
        f.students,
        `${f.teacherRefused} / ${f.teacherUnanswered}`,
        f.sent,
        f.committed,
        f.rejected,
        f.lost,
        f.twice,
        `${fmt(f.echoP50)} / ${fmt(f.echoP99)}`,
        `${fmt(f.deliveryP50)} / ${fmt(f.deliveryP99)}`,
        fmt(f.echoCutP99, 0),
        fmt(f.clientCpuUsPerOp, 0),
        fmt(f.serverCpuUsPerOp, 0),
        fmt(f.serverRssMb, 0),
        fmt(f.reconnectSpreadMs, 0),
        f.rateCloses,
        f.streamsBroken,
        f.pagesDiffering,
      ].join(' | '),
    );
  }
}
