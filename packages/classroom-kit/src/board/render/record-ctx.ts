// A 2D context that records what is done to it, for tests of path structure.

export interface Call {
  op: string;
  args: unknown[];
  /** State at the call: alpha, composite, dash, width, join, cap, fill. */
  state: { alpha: number; comp: string; dash: number[]; width: number; join: string; cap: string; fill: unknown; stroke: unknown };
}

export interface Recording {
  ctx: CanvasRenderingContext2D;
  calls: Call[];
  ops: () => string[];
  count: (op: string) => number;
}

export function recordingContext(): Recording {
  const calls: Call[] = [];
  let state = { alpha: 1, comp: 'source-over', dash: [] as number[], width: 1, join: 'miter', cap: 'butt', fill: '#000', stroke: '#000', font: '10px sans-serif', transform: [1, 0, 0, 1, 0, 0] };
  const stack: (typeof state)[] = [];
  const target = {
    get globalAlpha() { return state.alpha; },
    set globalAlpha(v: number) { state.alpha = v; },
    get globalCompositeOperation() { return state.comp; },
    set globalCompositeOperation(v: string) { state.comp = v; },
    get lineWidth() { return state.width; },
    set lineWidth(v: number) { state.width = v; },
    get lineJoin() { return state.join; },
    set lineJoin(v: string) { state.join = v; },
    get lineCap() { return state.cap; },
    set lineCap(v: string) { state.cap = v; },
    get fillStyle() { return state.fill; },
    set fillStyle(v: string) { state.fill = v; },
    get strokeStyle() { return state.stroke; },
    set strokeStyle(v: string) { state.stroke = v; },
    get font() { return state.font; },
    set font(v: string) { state.font = v; },
    textBaseline: 'alphabetic',
    textAlign: 'start',
    save() { stack.push({ ...state, dash: [...state.dash], transform: [...state.transform] }); },
    restore() { state = stack.pop() ?? state; },
    setLineDash(d: number[]) { state.dash = [...d]; },
    getLineDash() { return [...state.dash]; },
    setTransform(a: number, b: number, c: number, d: number, e: number, f: number) { state.transform = [a, b, c, d, e, f]; },
    getTransform() { const [a, b, c, d, e, f] = state.transform; return { a, b, c, d, e, f }; },
    measureText(t: string) { return { width: t.length * 10 }; },
    createLinearGradient() { const stops: [number, string][] = []; return { stops, addColorStop: (u: number, c: string) => stops.push([u, c]) }; },
  } as Record<string, unknown>;
  const ctx = new Proxy(target, {
    get(t, k: string) {
      if (k in t) {
        const v = t[k];
        if (typeof v === 'function') {
          return (...args: unknown[]) => {
            calls.push({ op: k, args, state: { alpha: state.alpha, comp: state.comp, dash: [...state.dash], width: state.width, join: state.join, cap: state.cap, fill: state.fill, stroke: state.stroke } });
            return (v as (...a: unknown[]) => unknown).apply(t, args);
          };
        }
        return v;
      }
      return (...args: unknown[]) => {
        calls.push({ op: k, args, state: { alpha: state.alpha, comp: state.comp, dash: [...state.dash], width: state.width, join: state.join, cap: state.cap, fill: state.fill, stroke: state.stroke } });
      };
    },
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, calls, ops: () => calls.map((c) => c.op), count: (op) => calls.filter((c) => c.op === op).length };
}
