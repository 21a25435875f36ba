import { describe, expect, it, vi } from 'vitest';
import { afterLoad, type LoadHost } from './after-load';

// A document in the given state; `load()` fires its load event, `turn()` runs the timers.
function hostIn(readyState: DocumentReadyState) {
  const loads: Array<() => void> = [];
  const timers: Array<() => void> = [];
  const host: LoadHost & { document: { readyState: DocumentReadyState } } = {
    document: { readyState },
    addEventListener: (_type, listener) => void loads.push(listener),
    setTimeout: (fn) => timers.push(fn),
  };
  return {
    host,
    load() {
      host.document.readyState = 'complete';
      for (const l of loads.splice(0)) l();
    },
    turn() {
      for (const t of timers.splice(0)) t();
    },
  };
}

const settle = () => new Promise<void>((r) => setTimeout(r, 0));

describe('afterLoad', () => {
  it.each<DocumentReadyState>(['loading', 'interactive'])('waits for the load event, then one more turn, in a document %s', async (state) => {
    const doc = hostIn(state);
    const start = vi.fn(() => Promise.resolve('part'));
    const got = afterLoad(start, doc.host);
    doc.turn();
    await settle();
    expect(start).not.toHaveBeenCalled();
    doc.load();
    await settle();
    // Inside the load event's own turn nothing starts yet.
    expect(start).not.toHaveBeenCalled();
    doc.turn();
    await expect(got).resolves.toBe('part');
    expect(start).toHaveBeenCalledTimes(1);
  });

  it('starts on the next turn in a document that has loaded', async () => {
    const doc = hostIn('complete');
    const start = vi.fn(() => Promise.resolve(1));
    const got = afterLoad(start, doc.host);
    await settle();
    expect(start).not.toHaveBeenCalled();
    doc.turn();
    await expect(got).resolves.toBe(1);
  });

  it('passes a failed start on', async () => {
    const doc = hostIn('complete');
    const got = afterLoad(() => Promise.reject(new Error('gone')), doc.host);
    doc.turn();
    await expect(got).rejects.toThrow('gone');
  });
});
