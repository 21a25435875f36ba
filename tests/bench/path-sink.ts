// A stand-in for Path2D and a 2D context in plain Node: path commands are
// stored as numbers in one reused buffer, as a path object keeps them, and
// filling only counts. Both sides of a comparison draw into the same one.

export interface BenchSink {
  fillStyle: unknown;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  quadraticCurveTo(cx: number, cy: number, x: number, y: number): void;
  arc(x: number, y: number, r: number, a0: number, a1: number, ccw?: boolean): void;
  closePath(): void;
  fill(): void;
  save(): void;
  restore(): void;
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): { addColorStop(at: number, color: string): void };
  /** Numbers stored since the last beginPath. */
  readonly stored: number;
  /** Paths filled so far. */
  readonly fills: number;
}

export function benchSink(): BenchSink {
  let buf = new Float64Array(1 << 16);
  let len = 0;
  let fills = 0;
  const room = (n: number): void => {
    if (len + n <= buf.length) return;
    const next = new Float64Array(2 * buf.length + n);
    next.set(buf.subarray(0, len));
    buf = next;
  };
  const gradient = { addColorStop: (at: number) => void (buf[0] = at) };
  return {
    fillStyle: '',
    beginPath: () => void (len = 0),
    moveTo(x, y) {
      room(3);
      buf[len++] = 0;
      buf[len++] = x;
      buf[len++] = y;
    },
    lineTo(x, y) {
      room(3);
      buf[len++] = 1;
      buf[len++] = x;
      buf[len++] = y;
    },
    quadraticCurveTo(cx, cy, x, y) {
      room(5);
      buf[len++] = 2;
      buf[len++] = cx;
      buf[len++] = cy;
      buf[len++] = x;
      buf[len++] = y;
    },
    arc(x, y, r, a0, a1, ccw) {
      room(7);
      buf[len++] = 3;
      buf[len++] = x;
      buf[len++] = y;
      buf[len++] = r;
      buf[len++] = a0;
      buf[len++] = a1;
      buf[len++] = ccw ? 1 : 0;
    },
    closePath() {
      room(1);
      buf[len++] = 4;
    },
    fill: () => void fills++,
    save() {},
    restore() {},
    createLinearGradient: () => gradient,
    get stored() {
      return len;
    },
    get fills() {
      return fills;
    },
  };
}
