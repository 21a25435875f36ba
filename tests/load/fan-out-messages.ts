// What the fan-out benchmark and its load processes say to each other.

export type Arrivals = 'even' | 'random';

export type ToStudents =
  | { type: 'connect'; url: string; board: string; students: { index: number; token: string }[] }
  /**
   * Start writing at this instant of the shared monotonic clock (µs), for this long, one op every gap on
   * average: `even` spaces the class's ops evenly, `random` makes each student's a Poisson stream.
   * `run` tells this writing's object ids and z-keys from those of the runs before it on the same board.
   */
  | { type: 'write'; startAtUs: number; gapMs: number; classSize: number; seconds: number; arrivals: Arrivals; run: number }
  /** Report once every student of this process has received this many broadcasts. */
  | { type: 'expect'; broadcasts: number }
  | { type: 'close' }
  | { type: 'exit' };

export type FromStudents =
  | { type: 'started' }
  | { type: 'ready' }
  | { type: 'sent'; sent: number }
  | { type: 'done'; deliveriesUs: number[]; acks: number; rejects: number; outOfOrder: number; cpuUs: number }
  | { type: 'closed' }
  | { type: 'failed'; reason: string };
