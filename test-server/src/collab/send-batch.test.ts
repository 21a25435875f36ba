import { describe, expect, it } from 'vitest';
import { Outbox, SendBatcher } from './send-batch';

/** A socket over a stream that records each write: the frames a corked stretch carried, or one frame. */
function socket(over: { send?: (d: Uint8Array) => void } = {}) {
  const writes: number[][] = [];
  let corked = 0;
  let group: number[] = [];
  const ws = {
    readyState: 1,
    bufferedAmount: 0,
    send(d: Uint8Array) {
      over.send?.(d);
      if (corked > 0) group.push(d[0]!);
      else writes.push([d[0]!]);
    },
  };
  const stream = {
    cork: () => void corked++,
    uncork: () => {
      if (--corked === 0) writes.push(group.splice(0));
    },
  };
  return { ws, writes, out: new Outbox(ws, stream) };
}

/** A batcher whose turn ends when the test says so. */
function batcher() {
  let pending: (() => void) | null = null;
  const errors: unknown[] = [];
  const b = new SendBatcher(
    (flush) => {
      pending = flush;
    },
    (_o, e) => errors.push(e),
  );
  const endTurn = () => {
    const f = pending;
    pending = null;
    f?.();
  };
  return { b, endTurn, errors };
}

const frame = (n: number) => new Uint8Array([n, 0, 0]);

describe('send batches', () => {
  it('writes nothing before the turn ends, then each connection its frames in order in one write', () => {
    const { b, endTurn } = batcher();
    const x = socket();
    const y = socket();
    for (const [o, n] of [[x, 1], [y, 2], [x, 3], [x, 4], [y, 5]] as const) b.send(o.out, frame(n));
    expect([x.writes, y.writes]).toEqual([[], []]);
    expect(x.out.waiting).toBe(9);
    endTurn();
    expect([x.writes, y.writes]).toEqual([[[1, 3, 4]], [[2, 5]]]);
    expect(x.out.waiting).toBe(0);
  });

  it('writes a connection at once when asked, and not again at the end of the turn', () => {
    const { b, endTurn } = batcher();
    const x = socket();
    b.send(x.out, frame(1));
    b.send(x.out, frame(2));
    b.flush(x.out);
    b.send(x.out, frame(3));
    endTurn();
    expect(x.writes).toEqual([[1, 2], [3]]);
  });

  it.each<[string, (o: ReturnType<typeof socket>, b: SendBatcher) => void]>([
    [
      'its socket closed',
      (o) => {
        o.ws.readyState = 3;
      },
    ],
    ['it was dropped', (o, b) => b.drop(o.out)],
  ])('writes nothing for a connection when %s before the turn ended, and the others as usual', (_name, gone) => {
    const { b, endTurn } = batcher();
    const x = socket();
    const y = socket();
    b.send(x.out, frame(1));
    b.send(y.out, frame(2));
    gone(x, b);
    endTurn();
    expect([x.writes, y.writes]).toEqual([[], [[2]]]);
  });

  it('reports a connection whose send fails and still writes the others', () => {
    const { b, endTurn, errors } = batcher();
    const broken = socket({
      send: () => {
        throw new Error('gone');
      },
    });
    const y = socket();
    b.send(broken.out, frame(1));
    b.send(broken.out, frame(2));
    b.send(y.out, frame(3));
    expect(() => endTurn()).not.toThrow();
    expect(errors).toEqual([new Error('gone')]);
    expect(y.writes).toEqual([[3]]);
  });

  it('writes each turn once over many turns, and what is sent while a turn is written in the next', () => {
    const { b, endTurn } = batcher();
    let late: (() => void) | null = null;
    const x = socket({ send: () => late?.() });
    const y = socket();
    for (let turn = 0; turn < 3; turn++) {
      b.send(x.out, frame(10 + turn));
      b.send(y.out, frame(20 + turn));
      b.flush(y.out);
      b.send(y.out, frame(30 + turn));
      endTurn();
    }
    // While x's frame of this turn is written, another frame comes for x and for y.
    late = () => {
      late = null;
      b.send(x.out, frame(41));
      b.send(y.out, frame(42));
    };
    b.send(x.out, frame(40));
    endTurn();
    expect([x.writes, y.writes]).toEqual([[[10], [11], [12], [40]], [[20], [30], [21], [31], [22], [32]]]);
    endTurn();
    expect([x.writes.at(-1), y.writes.at(-1)]).toEqual([[41], [42]]);
  });

  it('sends every frame at once, each its own write, when turned off', () => {
    const b = new SendBatcher(null);
    const x = socket();
    b.send(x.out, frame(1));
    b.send(x.out, frame(2));
    expect(x.writes).toEqual([[1], [2]]);
  });
});
