// A Path2D and a 2D context for the first-paint benchmark in plain Node,
// so that both sides take the road they take in a browser: our renderer
// builds kept Path2D outlines through its canvas path, perfect-freehand's
// documentation fills `new Path2D(pathData)`. Either way the path's
// commands end up as numbers in the path object, and filling only counts.

/** Path commands stored as numbers, as a path object keeps them; built by calls or from SVG path data. */
export class BenchPath2D {
  buf = new Float64Array(256);
  len = 0;

  constructor(d?: string) {
    if (d !== undefined) readPathData(this, d);
  }

  private room(n: number): void {
    if (this.len + n <= this.buf.length) return;
    const next = new Float64Array(2 * this.buf.length + n);
    next.set(this.buf.subarray(0, this.len));
    this.buf = next;
  }

  moveTo(x: number, y: number): void {
    this.room(3);
    this.buf[this.len++] = 0;
    this.buf[this.len++] = x;
    this.buf[this.len++] = y;
  }

  lineTo(x: number, y: number): void {
    this.room(3);
    this.buf[this.len++] = 1;
    this.buf[this.len++] = x;
    this.buf[this.len++] = y;
  }

  quadraticCurveTo(cx: number, cy: number, x: number, y: number): void {
    this.room(5);
    this.buf[this.len++] = 2;
    this.buf[this.len++] = cx;
    this.buf[this.len++] = cy;
    this.buf[this.len++] = x;
    this.buf[this.len++] = y;
  }

  arc(x: number, y: number, r: number, a0: number, a1: number, ccw?: boolean): void {
    this.room(7);
    this.buf[this.len++] = 3;
    this.buf[this.len++] = x;
    this.buf[this.len++] = y;
    this.buf[this.len++] = r;
    this.buf[this.len++] = a0;
    this.buf[this.len++] = a1;
    this.buf[this.len++] = ccw ? 1 : 0;
  }

  closePath(): void {
    this.room(1);
    this.buf[this.len++] = 4;
  }

  addPath(p: BenchPath2D): void {
    this.room(p.len);
    this.buf.set(p.buf.subarray(0, p.len), this.len);
    this.len += p.len;
  }
}

const ZERO = 48;
const POW10 = [1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16];

/**
 * The absolute commands M, L, Q, T and Z of SVG path data with plain
 * decimal numbers (what perfect-freehand's path data holds), as Path2D's
 * constructor reads them: one pass over the characters, each number taken
 * as it ends, T's control point the last one reflected.
 */
function readPathData(p: BenchPath2D, d: string): void {
  const n = d.length;
  const args = [0, 0, 0, 0];
  let argc = 0;
  let cmd = 0;
  let x = 0;
  let y = 0;
  let qx = 0;
  let qy = 0;
  let quad = false;
  // The number being read: its digits as an integer, its sign and decimal places.
  let digits = 0;
  let places = -1;
  let sign = 1;
  let inNumber = false;
  for (let i = 0; i <= n; i++) {
    const c = i < n ? d.charCodeAt(i) : 32;
    if (c >= ZERO && c <= ZERO + 9) {
      digits = digits * 10 + (c - ZERO);
      if (places >= 0) places++;
      inNumber = true;
      continue;
    }
    if (c === 46 && places < 0) {
      places = 0;
      inNumber = true;
      continue;
    }
    if (inNumber) {
      args[argc++] = (sign * digits) / (places > 0 ? (POW10[places] ?? 10 ** places) : 1);
      digits = 0;
      places = -1;
      sign = 1;
      inNumber = false;
      const need = cmd === 81 ? 4 : 2;
      if (argc === need) {
        argc = 0;
        if (cmd === 77 || cmd === 76) {
          x = args[0]!;
          y = args[1]!;
          if (cmd === 77) p.moveTo(x, y);
          else p.lineTo(x, y);
          // Pairs after a move are lines.
          cmd = 76;
          quad = false;
        } else if (cmd === 81 || cmd === 84) {
          qx = cmd === 81 ? args[0]! : quad ? 2 * x - qx : x;
          qy = cmd === 81 ? args[1]! : quad ? 2 * y - qy : y;
          x = args[need - 2]!;
          y = args[need - 1]!;
          p.quadraticCurveTo(qx, qy, x, y);
          quad = true;
        } else throw new Error('path data: numbers before any command');
      }
    }
    if (c === 45) {
      sign = -1;
      inNumber = true;
    } else if (c === 77 || c === 76 || c === 81 || c === 84) {
      cmd = c;
      argc = 0;
    } else if (c === 90) {
      p.closePath();
      quad = false;
    } else if (c !== 32 && c !== 44 && c !== 43) throw new Error(`path data: ${String.fromCharCode(c)} not read`);
  }
}

/** A context that passes for a canvas's: it fills Path2D objects (counting them) and takes the brush's gradients. */
export function benchCanvas(): {
  canvas: object;
  fillStyle: unknown;
  save(): void;
  restore(): void;
  fill(path?: unknown): void;
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): { addColorStop(at: number, color: string): void };
  readonly fills: number;
} {
  let fills = 0;
  const gradient = { addColorStop: () => {} };
  return {
    canvas: {},
    fillStyle: '',
    save() {},
    restore() {},
    fill: () => void fills++,
    createLinearGradient: () => gradient,
    get fills() {
      return fills;
    },
  };
}
