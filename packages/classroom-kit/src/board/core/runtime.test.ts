// Loading and trap recovery, on hand-made doubles of the module.

import { describe, expect, it, vi } from 'vitest';
import { BoardCore, CoreRuntime, InkConditioner, OP } from './bridge';
import { coreDouble } from './test-module';

function quietLog() {
  return { warn: vi.fn(), error: vi.fn() };
}

describe('ABI check', () => {
  it.each([
    [5, true],
    [4, false],
    [6, false],
  ])('a module answering VERSION %i is %s', (version, accepted) => {
    expect(CoreRuntime.fromModule(coreDouble({ version })) !== null).toBe(accepted);
  });
});

describe('trap recovery', () => {
  it('rebuilds after a trap, yields nothing for the call and resets the consumers', () => {
    const log = quietLog();
    const rt = CoreRuntime.fromModule(coreDouble({ trapOp: OP.OWN_POINT }), { log, now: () => 0 })!;
    const core = new BoardCore(rt);
    expect(core.viewLock(true)).toBe(true);
    expect(core.takeReset()).toBe(false);
    expect(core.ownPoint(1, 1, 1)).toBeUndefined();
    expect(rt.lost).toBe(1);
    expect(rt.epoch).toBe(1);
    expect(log.warn).toHaveBeenCalledWith('board-core: lõi lỗi, dựng lại');
    expect(core.takeReset()).toBe(true);
    expect(core.takeReset()).toBe(false);
    // The next call runs on a fresh handle of the new instance.
    expect(core.viewLock(false)).toBe(true);
    expect(core.takeReset()).toBe(false);
  });

  it('never drops a handle of an older instance', () => {
    const log = quietLog();
    const rt = CoreRuntime.fromModule(coreDouble({ dropTraps: true }), { log, now: () => 0 });
    // The double's drop traps: the version check's own drop already counted.
    expect(rt).not.toBeNull();
    expect(rt!.lost).toBe(1);
    const old = rt!.newHandle();
    const oldEpoch = rt!.epoch;
    rt!.drop(old, oldEpoch);
    expect(rt!.lost).toBe(2);
    rt!.drop(old, oldEpoch);
    expect(rt!.lost).toBe(2);
    rt!.drop(0, rt!.epoch);
    expect(rt!.lost).toBe(2);
  });

  it('gives the core up after 3 traps within 10 s, with one console line', () => {
    let now = 0;
    const log = quietLog();
    const rt = CoreRuntime.fromModule(coreDouble({ trapOp: OP.OWN_POINT }), { log, now: () => now })!;
    const core = new BoardCore(rt);
    core.ownPoint(0, 0, 0);
    now = 4_000;
    core.ownPoint(0, 0, 0);
    expect(rt.gaveUp).toBe(false);
    now = 9_999;
    core.ownPoint(0, 0, 0);
    expect(rt.gaveUp).toBe(true);
    expect(log.error).toHaveBeenCalledTimes(1);
    expect(log.error.mock.calls[0]![0]).toMatch(/^board-core: /);
    // Every consumer is on its own paths from now on, without more lines.
    expect(core.viewLock(true)).toBe(false);
    expect(rt.call(1, OP.VERSION, null)).toBeUndefined();
    expect(rt.newHandle()).toBe(0);
    expect(new InkConditioner(rt).begin(0, 0, 0, 0, 0, 3)).toBe(false);
    expect(log.error).toHaveBeenCalledTimes(1);
    expect(log.warn).toHaveBeenCalledTimes(2);
  });

  it('keeps rebuilding when traps are more than 10 s apart', () => {
    let now = 0;
    const rt = CoreRuntime.fromModule(coreDouble({ trapOp: OP.OWN_POINT }), { log: quietLog(), now: () => now })!;
    const core = new BoardCore(rt);
    for (let i = 0; i < 6; i++) {
      now = i * 6_000;
      core.ownPoint(0, 0, 0);
    }
    expect(rt.lost).toBe(6);
    expect(rt.gaveUp).toBe(false);
    expect(core.viewHold(true)).toBe(true);
  });

  it('an ink conditioner answers nothing after a rebuild until the next begin', () => {
    const rt = CoreRuntime.fromModule(coreDouble({ trapOp: OP.OWN_POINT }), { log: quietLog(), now: () => 0 })!;
    const ic = new InkConditioner(rt);
    expect(ic.begin(0, 0, 0, 0, 0, 3)).toBe(true);
    new BoardCore(rt).ownPoint(0, 0, 0);
    expect(ic.tick(1)).toBeUndefined();
    expect(ic.begin(0, 0, 0, 0, 0, 3)).toBe(true);
  });
});

describe('short replies', () => {
  it('are failed calls, never exceptions', () => {
    // The double answers 4 bytes to everything: too short for most replies.
    const rt = CoreRuntime.fromModule(coreDouble())!;
    const core = new BoardCore(rt);
    expect(core.stats(0)).toBeUndefined();
    expect(core.viewTick(0)).toBeUndefined();
    expect(core.bucket(0, 1)).toBeUndefined();
    expect(core.text('sync.saving')).toBe('');
    expect(rt.penInk([0, 0], null, false)).toBeUndefined();
    expect(rt.lost).toBe(0);
  });
});
