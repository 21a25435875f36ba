// Timing for the hot-loop benchmarks, in plain Node (run the scripts with
// `npx tsx`): a warm-up so that the code is optimised first, then samples
// of batches long enough for the clock, reported per call as median and
// p90.

import { cpus } from 'node:os';
import { PerformanceObserver } from 'node:perf_hooks';
import { getHeapStatistics, setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

export interface Timing {
  name: string;
  /** Milliseconds per call. */
  median: number;
  p90: number;
  samples: number;
  callsPerSample: number;
}

export interface Options {
  /** Warm-up time before sampling. */
  warmupMs?: number;
  /** Target length of one sample. */
  sampleMs?: number;
  samples?: number;
}

// Results land here so that the calls cannot be optimised away.
let sink: unknown;

function quantile(sorted: readonly number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
}

function summary(name: string, perCall: number[], calls: number): Timing {
  const sorted = [...perCall].sort((a, b) => a - b);
  return { name, median: quantile(sorted, 0.5), p90: quantile(sorted, 0.9), samples: sorted.length, callsPerSample: calls };
}

function warmUp(fn: () => unknown, warmupMs: number, sampleMs: number): number {
  let calls = 0;
  const t0 = performance.now();
  while (performance.now() - t0 < warmupMs) {
    sink = fn();
    calls += 1;
  }
  return Math.max(1, Math.round((calls * sampleMs) / warmupMs));
}

function sample(fn: () => unknown, batch: number): number {
  const start = performance.now();
  for (let i = 0; i < batch; i++) sink = fn();
  return (performance.now() - start) / batch;
}

/** Times a synchronous call. */
export function time(name: string, fn: () => unknown, o: Options = {}): Timing {
  const batch = warmUp(fn, o.warmupMs ?? 400, o.sampleMs ?? 5);
  const perCall: number[] = [];
  for (let s = 0; s < (o.samples ?? 60); s++) perCall.push(sample(fn, batch));
  return summary(name, perCall, batch);
}

/**
 * Times two ways of doing one thing, their samples taken in turn so that a
 * busy machine slows both alike; `ratio` is a's median over b's.
 */
export function timePair(
  a: [string, () => unknown],
  b: [string, () => unknown],
  o: Options = {},
): { a: Timing; b: Timing; ratio: number } {
  const sampleMs = o.sampleMs ?? 5;
  const batchA = warmUp(a[1], o.warmupMs ?? 400, sampleMs);
  const batchB = warmUp(b[1], o.warmupMs ?? 400, sampleMs);
  const ta: number[] = [];
  const tb: number[] = [];
  for (let s = 0; s < (o.samples ?? 60); s++) {
    ta.push(sample(a[1], batchA));
    tb.push(sample(b[1], batchB));
  }
  const sa = summary(a[0], ta, batchA);
  const sb = summary(b[0], tb, batchB);
  return { a: sa, b: sb, ratio: sa.median / sb.median };
}

/**
 * Times several ways of doing one thing, their samples taken in turn as in
 * `timePair`; the timings in the order given.
 */
export function timeTogether(fns: readonly (readonly [string, () => unknown])[], o: Options = {}): Timing[] {
  const sampleMs = o.sampleMs ?? 5;
  const batches = fns.map(([, fn]) => warmUp(fn, o.warmupMs ?? 400, sampleMs));
  const per: number[][] = fns.map(() => []);
  for (let s = 0; s < (o.samples ?? 60); s++) fns.forEach(([, fn], i) => per[i]!.push(sample(fn, batches[i]!)));
  return fns.map(([name], i) => summary(name, per[i]!, batches[i]!));
}

/** Times an asynchronous call, one call per sample. */
export async function timeAsync(name: string, fn: () => Promise<unknown>, o: { warmups?: number; samples?: number } = {}): Promise<Timing> {
  for (let i = 0; i < (o.warmups ?? 3); i++) sink = await fn();
  const perCall: number[] = [];
  for (let s = 0; s < (o.samples ?? 15); s++) {
    const start = performance.now();
    sink = await fn();
    perCall.push(performance.now() - start);
  }
  return summary(name, perCall, 1);
}

export function formatMs(ms: number): string {
  if (ms >= 1) return `${ms.toFixed(ms >= 100 ? 0 : 2)} ms`;
  if (ms >= 1e-3) return `${(ms * 1e3).toFixed(ms >= 0.1 ? 0 : ms >= 0.01 ? 1 : 2)} µs`;
  return `${(ms * 1e6).toFixed(0)} ns`;
}

/** Which harness a figure comes from, printed above every table. */
export function harness(): string {
  const cpu = cpus();
  return `plain Node ${process.version} (tsx), ${cpu.length} × ${cpu[0]?.model.trim() ?? 'unknown CPU'}`;
}

export function printTable(title: string, rows: readonly Timing[]): void {
  const width = Math.max(...rows.map((r) => r.name.length), 4);
  console.log(`\n${title}`);
  console.log(`${'what'.padEnd(width)}  ${'median'.padStart(10)}  ${'p90'.padStart(10)}  samples`);
  for (const r of rows) {
    const n = r.callsPerSample > 1 ? `${r.samples} × ${r.callsPerSample} calls` : `${r.samples}`;
    console.log(`${r.name.padEnd(width)}  ${formatMs(r.median).padStart(10)}  ${formatMs(r.p90).padStart(10)}  ${n}`);
  }
  if (sink === Symbol.for('never')) console.log('');
}

export interface Ratio {
  name: string;
  ours: Timing;
  ref: Timing;
  /** Our median over the reference's, one per round. */
  ratios: number[];
  /** Our fastest sample over the reference's: the least disturbed pair. */
  fastest?: number;
  /** The share of each side's timed samples spent collecting garbage. */
  gc?: { ours: number; ref: number };
  /** Bytes each side's calls left on the heap, per call (what a collection later pays for). */
  allocated?: { ours: number; ref: number };
  /** Each side's timed samples as [start, end] (for the collections within them). */
  spans?: { ours: number[]; ref: number[] };
}

export interface RatioOptions extends Options {
  rounds?: number;
  /** Called, untimed, before each timed sample with the number of calls it will make (fresh inputs for a first paint). */
  prepare?: (calls: number) => void;
}

/**
 * Times our way against a reference in rounds; within a round the samples
 * of the two are taken in turn, so that a busy machine slows both alike,
 * and the round gives one ratio of medians.
 */
export function ratioRounds(name: string, ours: () => unknown, ref: () => unknown, o: RatioOptions = {}): Ratio {
  const prepare = o.prepare ?? (() => {});
  const sampleMs = o.sampleMs ?? 5;
  const warm = (fn: () => unknown): number => {
    let calls = 0;
    const t0 = performance.now();
    while (performance.now() - t0 < (o.warmupMs ?? 400)) {
      prepare(1);
      sink = fn();
      calls += 1;
    }
    return Math.max(1, Math.round((calls * sampleMs) / (o.warmupMs ?? 400)));
  };
  const batchA = warm(ours);
  const batchB = warm(ref);
  const timed = (fn: () => unknown, batch: number): number => {
    prepare(batch);
    return sample(fn, batch);
  };
  const all: [number[], number[]] = [[], []];
  const ratios: number[] = [];
  for (let r = 0; r < (o.rounds ?? 5); r++) {
    const ta: number[] = [];
    const tb: number[] = [];
    for (let s = 0; s < (o.samples ?? 20); s++) {
      ta.push(timed(ours, batchA));
      tb.push(timed(ref, batchB));
    }
    ratios.push(summary('', ta, batchA).median / summary('', tb, batchB).median);
    all[0].push(...ta);
    all[1].push(...tb);
  }
  return { name, ours: summary(name, all[0], batchA), ref: summary(name, all[1], batchB), ratios };
}

/**
 * A full collection, so that a sample starts on an empty young generation
 * and pays only for the garbage it makes itself (not for what the other
 * side or the preparation left behind).
 */
export const collectGarbage: () => void = (() => {
  setFlagsFromString('--expose-gc');
  const gc = runInNewContext('gc') as () => void;
  return () => gc();
})();

export interface Contest {
  name: string;
  ours: () => unknown;
  ref: () => unknown;
  /** Called, untimed, before each timed sample of either side with the number of calls it will make. */
  prepare?: (calls: number) => void;
}

const median = (v: readonly number[]): number => quantile([...v].sort((a, b) => a - b), 0.5);

/**
 * Times our way against a reference for several contests at once: every
 * round takes samples of every contest, and within a contest the two sides
 * in turn, which one goes first alternating, so that whatever disturbs the
 * machine falls on all of them alike. Before each sample the heap is
 * collected (untimed), so each side is charged the collections of its own
 * garbage only. One ratio per contest and round: the median of its pairs'.
 */
export function ratioContests(contests: readonly Contest[], o: RatioOptions = {}): Ratio[] {
  const sampleMs = o.sampleMs ?? 20;
  const warmupMs = o.warmupMs ?? 600;
  const batches = contests.map((c) => {
    const prepare = c.prepare ?? (() => {});
    const spent = [0, 0];
    let calls = 0;
    const t0 = performance.now();
    // Both sides warm in turn, so that neither runs cold code in the first round.
    while (performance.now() - t0 < warmupMs) {
      [c.ours, c.ref].forEach((fn, i) => {
        prepare(1);
        const t = performance.now();
        sink = fn();
        spent[i]! += performance.now() - t;
      });
      calls += 1;
    }
    return spent.map((ms) => Math.max(1, Math.round((calls * sampleMs) / Math.max(ms, 1e-3))));
  });
  const per = contests.map(() => ({ ours: [] as number[], ref: [] as number[], ratios: [] as number[], spans: { ours: [] as number[], ref: [] as number[] }, heap: { ours: 0, ref: 0, samples: [0, 0] } }));
  let current = per[0]!;
  const timed = (c: Contest, side: 0 | 1, batch: number): number => {
    c.prepare?.(batch);
    collectGarbage();
    const heap = getHeapStatistics().used_heap_size;
    const start = performance.now();
    const ms = sample(side === 0 ? c.ours : c.ref, batch);
    const end = performance.now();
    const key = side === 0 ? 'ours' : 'ref';
    current.spans[key].push(start, end);
    current.heap[key] += (getHeapStatistics().used_heap_size - heap) / batch;
    current.heap.samples[side]! += 1;
    return ms;
  };
  for (let r = 0; r < (o.rounds ?? 11); r++) {
    contests.forEach((c, i) => {
      const ta: number[] = [];
      const tb: number[] = [];
      const [ba, bb] = batches[i]!;
      current = per[i]!;
      for (let s = 0; s < (o.samples ?? 12); s++) {
        if ((s + r) % 2 === 0) {
          ta.push(timed(c, 0, ba!));
          tb.push(timed(c, 1, bb!));
        } else {
          tb.push(timed(c, 1, bb!));
          ta.push(timed(c, 0, ba!));
        }
      }
      // Each sample's ratio to the other side's beside it: a disturbance that lasts a pair falls on both.
      per[i]!.ratios.push(median(ta.map((a, k) => a / tb[k]!)));
      per[i]!.ours.push(...ta);
      per[i]!.ref.push(...tb);
    });
  }
  return contests.map((c, i) => ({
    name: c.name,
    ours: summary(c.name, per[i]!.ours, batches[i]![0]!),
    ref: summary(c.name, per[i]!.ref, batches[i]![1]!),
    ratios: per[i]!.ratios,
    fastest: Math.min(...per[i]!.ours) / Math.min(...per[i]!.ref),
    spans: per[i]!.spans,
    allocated: { ours: per[i]!.heap.ours / Math.max(1, per[i]!.heap.samples[0]!), ref: per[i]!.heap.ref / Math.max(1, per[i]!.heap.samples[1]!) },
  }));
}

/**
 * Starts noting the collections V8 reports; the returned call (once the
 * timed work is done) gives each row the share of its sides' samples spent
 * in them. The reports arrive after the work, so it waits for them.
 */
export function watchCollections(): (rows: readonly Ratio[]) => Promise<void> {
  const seen: number[] = [];
  const obs = new PerformanceObserver((list) => {
    for (const e of list.getEntries()) seen.push(e.startTime, e.duration);
  });
  obs.observe({ entryTypes: ['gc'] });
  return async (rows) => {
    await new Promise((done) => setTimeout(done, 50));
    obs.disconnect();
    const share = (spans: readonly number[]): number => {
      let inside = 0;
      let total = 0;
      for (let k = 0; k < spans.length; k += 2) total += spans[k + 1]! - spans[k]!;
      for (let g = 0; g < seen.length; g += 2) {
        const at = seen[g]!;
        for (let k = 0; k < spans.length; k += 2) {
          if (at >= spans[k]! && at < spans[k + 1]!) {
            inside += Math.min(seen[g + 1]!, spans[k + 1]! - at);
            break;
          }
        }
      }
      return total > 0 ? inside / total : 0;
    };
    for (const r of rows) if (r.spans) r.gc = { ours: share(r.spans.ours), ref: share(r.spans.ref) };
  };
}

/** Each row: our median and the reference's over all rounds, and the median and range of the rounds' ratios. */
export function printRatios(title: string, refName: string, rows: readonly Ratio[], target?: number): void {
  const width = Math.max(...rows.map((r) => r.name.length), 4);
  console.log(`\n${title}`);
  console.log(`${'what'.padEnd(width)}  ${'ours'.padStart(10)}  ${refName.padStart(12)}  ratio: median (min–max of ${rows[0]?.ratios.length ?? 0} rounds)`);
  for (const r of rows) {
    const lo = Math.min(...r.ratios);
    const hi = Math.max(...r.ratios);
    const mid = median(r.ratios);
    const verdict = target === undefined ? '' : hi <= target ? '  ok' : mid <= target ? '  (median within, not every round)' : lo <= target ? '  (within only in some rounds)' : '  OVER';
    console.log(`${r.name.padEnd(width)}  ${formatMs(r.ours.median).padStart(10)}  ${formatMs(r.ref.median).padStart(12)}  ${mid.toFixed(2)}× (${lo.toFixed(2)}–${hi.toFixed(2)}×)${r.fastest === undefined ? '' : `, fastest ${r.fastest.toFixed(2)}×`}${verdict}`);
    const kb = (b: number): string => `${(b / 1024).toFixed(0)} KB`;
    if (r.gc && r.allocated) console.log(`${''.padEnd(width)}  heap left per call: ours ${kb(r.allocated.ours)}, ${refName} ${kb(r.allocated.ref)}; collecting in the samples: ours ${(100 * r.gc.ours).toFixed(1)} %, ${refName} ${(100 * r.gc.ref).toFixed(1)} %`);
  }
}
