// The laser, the spotlight and the teacher's pointer on a fake clock:
// double taps, frame caps, joining a trail through its tail, expiry, and
// the own trail ending when the permission goes.

import { describe, expect, it, vi } from 'vitest';
import { decodePoints } from '../model/convert';
import { u64 } from '../model/units';
import { FakeBoard } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';

useBoardTestClock();

const TEACHER = { id: 'u-gv', isTeacher: true };
const STUDENT = { id: 'u-an', isTeacher: false };
const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

async function opened(viewer = TEACHER, o: { canWrite?: boolean; sound?: () => void } = {}) {
  const b = new FakeBoard({ viewer, engine: { viewCore: false, nameOf: (uid) => `name-${uid}`, ...(o.sound ? { playSound: o.sound } : {}) } });
  b.engine.bind();
  await b.online(flush, { canWrite: o.canWrite ?? viewer.isTeacher });
  await flush();
  return b;
}

describe('own laser', () => {
  const cases: { name: string; gapMs: number; dist: number; trails: number; spots: number }[] = [
    { name: '300 ms and 20 units later: a spotlight, no second trail', gapMs: 300, dist: 20, trails: 1, spots: 1 },
    { name: '400 ms later: two trails', gapMs: 400, dist: 20, trails: 2, spots: 0 },
    { name: '300 ms but 40 units away: two trails', gapMs: 300, dist: 40, trails: 2, spots: 0 },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const b = await opened();
      expect(b.engine.laserDown(100, 100)).toBe(true);
      b.engine.laserUp();
      await advance(c.gapMs);
      const second = b.engine.laserDown(100 + c.dist, 100);
      expect(second).toBe(c.trails === 2);
      const ids = new Set(b.socket.frames('laser').map((f) => f.trailId));
      expect(ids.size).toBe(c.trails);
      expect(b.socket.frames('spotlight')).toHaveLength(c.spots);
      expect(b.engine.effects().spots).toHaveLength(c.spots);
    });
  }

  it('sends at most 30 frames a second, each with the tail already sent', async () => {
    const b = await opened();
    b.engine.laserDown(0, 0);
    for (let i = 1; i <= 200; i++) {
      await advance(5);
      b.engine.laserMove(i * 2, 100);
    }
    b.engine.laserUp();
    const frames = b.socket.frames('laser');
    // 1 s of moving: the first frame, 30 more at most, and the end.
    expect(frames.length).toBeLessThanOrEqual(32);
    expect(frames.at(-1)!.end).toBe(true);
    // Points join up: each frame's tail is the previous frame's last point.
    let last: number[] = [];
    let sent = 0;
    for (const f of frames) {
      if (sent > 0) expect(f.prevTail).toEqual(last);
      const pts = decodePoints(f.points);
      sent += pts.length / 2;
      if (pts.length >= 2) last = [Math.round(pts.at(-2)! * 10), Math.round(pts.at(-1)! * 10)];
    }
    expect(sent).toBe(201);
  });

  it('ignores moves under a unit, and the permission going ends the trail and the tool', async () => {
    const b = await opened(STUDENT, { canWrite: true });
    expect(b.engine.setTool('laser')).toBe(true);
    b.engine.laserDown(10, 10);
    b.engine.laserMove(10.5, 10);
    await advance(100);
    expect(b.engine.lasers[0]!.pts).toHaveLength(1);
    b.socket.push({ case: 'permChanged', value: { canWrite: false, perm: { version: u64(5) } } });
    await flush();
    expect(b.engine.getState().canLaser).toBe(false);
    expect(b.socket.frames('laser').at(-1)!.end).toBe(true);
    expect(b.engine.getState().tool).toBe('pen');
    expect(b.engine.laserDown(20, 20)).toBe(false);
  });
});

describe('received marks', () => {
  it('a trail that lost its first frame starts at the sent tail, fades after its end', async () => {
    const b = await opened(STUDENT);
    b.socket.push({ case: 'laser', value: { trailId: 't1', pageId: 'p1', points: [200, 0], prevTail: [1000, 500], end: false, sentMs: u64(1), uid: 'u-gv' } });
    await flush();
    const [trail] = b.engine.effects().lasers;
    expect(trail).toMatchObject({ uid: 'u-gv', name: 'name-u-gv', ended: false });
    expect(trail!.pts.map((p) => [p.x, p.y])).toEqual([[100, 50], [20, 0]]);
    b.socket.push({ case: 'laser', value: { trailId: 't1', pageId: 'p1', points: [], end: true, sentMs: u64(2), uid: 'u-gv' } });
    await advance(1400);
    expect(b.engine.effects().lasers).toHaveLength(1);
    await advance(200);
    expect(b.engine.effects().lasers).toHaveLength(0);
  });

  it('a trail without an end goes after 6 s; marks of other pages are not drawn', async () => {
    const b = await opened(STUDENT);
    b.socket.push({ case: 'laser', value: { trailId: 't2', pageId: 'p1', points: [10, 10], uid: 'u-gv' } });
    b.socket.push({ case: 'spotlight', value: { pageId: 'p2', x: 100, y: 100, uid: 'u-gv' } });
    await flush();
    expect(b.engine.effects().spots).toEqual([]);
    await advance(5900);
    expect(b.engine.effects().lasers).toHaveLength(1);
    await advance(200);
    expect(b.engine.effects().lasers).toHaveLength(0);
  });

  it('a spotlight on the viewed page rings once and lasts 2 s', async () => {
    const sound = vi.fn();
    const b = await opened(STUDENT, { sound });
    b.socket.push({ case: 'spotlight', value: { pageId: 'p1', x: 100, y: 200, uid: 'u-gv' } });
    await flush();
    expect(sound).toHaveBeenCalledTimes(1);
    expect(b.engine.effects().spots).toMatchObject([{ x: 10, y: 20, uid: 'u-gv' }]);
    await advance(2100);
    expect(b.engine.effects().spots).toEqual([]);
  });

  it('the teacher pointer shows a label, and goes on a hidden frame or after 3 s of silence', async () => {
    const b = await opened(STUDENT);
    b.socket.push({ case: 'pointer', value: { pageId: 'p1', x: 500, y: 500, uid: 'u-gv' } });
    await flush();
    expect(b.engine.effects().pointers).toMatchObject([{ name: 'name-u-gv', x: 50, y: 50 }]);
    b.socket.push({ case: 'pointer', value: { pageId: 'p1', hidden: true, uid: 'u-gv' } });
    await flush();
    expect(b.engine.effects().pointers).toEqual([]);
    b.socket.push({ case: 'pointer', value: { pageId: 'p1', x: 1, y: 1, uid: 'u-gv' } });
    await advance(3100);
    expect(b.engine.effects().pointers).toEqual([]);
  });
});

describe('teacher pointer', () => {
  it('sends at most 20 frames a second and a hidden frame at once on leaving', async () => {
    const b = await opened();
    b.engine.pointerHover(1, 1);
    expect(b.socket.frames('pointer')).toHaveLength(0);
    b.engine.setPointerOn(true);
    for (let i = 0; i < 200; i++) {
      b.engine.pointerHover(i, 50);
      await advance(5);
    }
    const n = b.socket.frames('pointer').length;
    expect(n).toBeLessThanOrEqual(21);
    expect(n).toBeGreaterThanOrEqual(18);
    b.engine.pointerLeave();
    expect(b.socket.frames('pointer').at(-1)).toMatchObject({ hidden: true });
    expect(b.socket.frames('pointer')).toHaveLength(n + 1);
  });
});
