// The ink conditioner of the real module on mouse traces whose positions sit
// on a whole-pixel grid, at device pixel ratio 1 and 2: the staircase goes
// (second-difference energy of the path), corners stay, the settled stroke
// keeps the live stroke's point count and moves each point by at most δ·q.

import { describe, expect, it } from 'vitest';
import traces from './fixtures/mouse-traces.json';
import { CoreRuntime, InkConditioner } from './bridge';
import { coreModule } from './test-module';

interface Trace {
  name: string;
  dpr: number;
  grid: number;
  unitsPerPx: number;
  events: number[];
}

const rt = CoreRuntime.fromModule(coreModule())!;
const DELTA = 0.18;

/** Second differences of the path resampled every `step` of arc: the shape only, not the sample spacing. */
function energy(p: readonly number[], step: number): number {
  const r: number[] = [p[0]!, p[1]!];
  let carry = 0;
  for (let i = 2; i + 1 < p.length; i += 2) {
    const ax = p[i - 2]!, ay = p[i - 1]!, bx = p[i]!, by = p[i + 1]!;
    const len = Math.hypot(bx - ax, by - ay);
    let at = step - carry;
    for (; at <= len; at += step) r.push(ax + ((bx - ax) * at) / len, ay + ((by - ay) * at) / len);
    carry = len - (at - step);
  }
  let e = 0;
  for (let i = 4; i + 1 < r.length; i += 2) for (const a of [0, 1]) e += (r[i + a]! - 2 * r[i - 2 + a]! + r[i - 4 + a]!) ** 2;
  return e;
}

function run(t: Trace) {
  const u = t.unitsPerPx;
  const q = t.grid * u;
  const ev = t.events;
  const ic = new InkConditioner(rt);
  expect(ic.begin(q, q, ev[0]! * u, ev[1]! * u, ev[2]!, 3)).toBe(true);
  const live: number[] = [ev[0]! * u, ev[1]! * u];
  const raw: number[] = [ev[0]! * u, ev[1]! * u];
  for (let i = 3; i + 2 < ev.length; i += 3) {
    const x = ev[i]! * u, y = ev[i + 1]! * u, time = ev[i + 2]!;
    const r = ic.push([x, y, time], time)!;
    live.push(...r.fixed);
    if (Math.hypot(x - raw[raw.length - 2]!, y - raw[raw.length - 1]!) >= 0.75) raw.push(x, y);
  }
  const end = ic.end(ev[ev.length - 1]! + 8, DELTA)!;
  live.push(...end.fixed);
  ic.dispose();
  return { q, live, raw, end };
}

describe('the ink conditioner on whole-pixel mouse traces', () => {
  for (const t of traces as Trace[]) {
    it(`${t.name} at dpr ${t.dpr}: no staircase, settled within δ·q, same point count`, () => {
      const { q, live, raw, end } = run(t);
      // Axis-aligned strokes have no staircase to remove.
      if (t.name !== 'corner') expect(energy(live, q / 2)).toBeLessThan(energy(raw, q / 2) / 3);
      expect(end.settled.length).toBe(live.length);
      for (let i = 0; i < live.length; i++) expect(Math.abs(end.settled[i]! - live[i]!)).toBeLessThanOrEqual(DELTA * q + 1e-4);
      expect(end.samples).toBe(t.events.length / 3);
    });
  }

  it.each([1, 2])('keeps the corner at dpr %i', (dpr) => {
    const t = (traces as Trace[]).find((x) => x.name === 'corner' && x.dpr === dpr)!;
    const { q, live } = run(t);
    const cx = 332 * t.unitsPerPx, cy = 200 * t.unitsPerPx;
    let best = Infinity;
    for (let i = 0; i < live.length; i += 2) best = Math.min(best, Math.hypot(live[i]! - cx, live[i + 1]! - cy));
    expect(best).toBeLessThan(0.75 * q);
  });
});
