// A whole class on one board (not a test): for each class size, students
// writing for a minute with a network cut in the middle; the figures of
// tests/load/class-load.ts per size.
// Run: npx tsx tests/bench/class-load.ts [sizes, e.g. 10,50,100,250] [seconds] [ops a second per student]

import { runClassLoad } from '../load/class-load';

const sizes = (process.argv[2] ?? '10,50,100,250').split(',').map(Number);
const seconds = Number(process.argv[3] ?? 60);
const rate = Number(process.argv[4] ?? 1);
const fmt = (x: number, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : '–');
console.log(`${seconds} s of writing at ${rate} op/s per student, a tenth of the class cut for 20 s in the middle\n`);
console.log("students | teacher commands refused / unanswered | sent | committed | refused | lost | twice | echo p50 / p99 ms | cut students' echo p99 ms | client CPU µs per op delivered | server CPU µs/op | server RSS MB | reconnect spread ms | 1008/1013 | streams broken | pages differing");
for (const n of sizes) {
  const f = await runClassLoad({ students: n, seconds, rate, cutSeconds: 20, engines: Math.min(5, n), log: (l) => console.error(`[${n}] ${l}`) });
  console.log(
    [f.students, `${f.teacherRefused} / ${f.teacherUnanswered}`, f.sent, f.committed, f.rejected, f.lost, f.twice, `${fmt(f.echoP50)} / ${fmt(f.echoP99)}`, fmt(f.echoCutP99, 0), fmt(f.clientCpuUsPerOp, 0), fmt(f.serverCpuUsPerOp, 0), fmt(f.serverRssMb, 0), fmt(f.reconnectSpreadMs, 0), f.rateCloses, f.streamsBroken, f.pagesDiffering].join(' | '),
  );
}
