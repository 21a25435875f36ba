// The pages the GPU renderer is compared on: every mesh kind, curvy
// handwriting sampled sparsely, dashes, boxes flipped and turned,
// translucent overlaps, a live stroke at half opacity, the dot grid under
// a moved and zoomed view, a texture, and ruled and chalkboard backgrounds.
import { ObjectType } from '../../../packages/classroom-kit/src/generated/moravine/collab/v1/op_pb';
import type { Background } from '../../../packages/classroom-kit/src/board/model/background';
import type { Drawable } from '../../../packages/classroom-kit/src/board/render/objects';

export interface GpuCase {
  name: string;
  objects: Drawable[];
  x: number;
  y: number;
  zoom: number;
  scale: number;
  grid?: boolean;
  /** The page background: ruled papers and chalkboards. */
  background?: Background;
  /** Largest channel difference taken for anti-aliasing, when the default would not see faint rules. */
  tol?: number;
  live?: { alpha: number; objects: Drawable[] };
  image?: { w: number; h: number; box: { x: number; y: number; w: number; h: number }; rot: number };
  /** The objects at these indices are being dragged: drawn under the matrix (board to board) instead of in place. */
  drag?: { m: [number, number, number, number, number, number]; indices: number[] };
  /** Points inside a translucent object's overlap with itself: both renderers must give one blend there. */
  probes?: [number, number][];
}

type Props = Partial<Drawable['props']>;
const obj = (type: ObjectType, props: Props): Drawable => ({ type, props: { points: [], ...props } as Drawable['props'] });

function wave(x0: number, y0: number, n: number, step: number, amp: number): number[] {
  const p: number[] = [];
  for (let k = 0; k < n; k++) p.push(x0 + k * step, y0 + amp * Math.sin(k / 5));
  return p;
}

/** A loop that crosses itself: a translucent fill must not darken where it does. */
function loop(cx: number, cy: number, r: number): number[] {
  const p: number[] = [];
  for (let k = 0; k <= 60; k++) {
    const t = (k / 60) * Math.PI * 2.6;
    p.push(cx + r * Math.cos(t) + k * 1.5, cy + r * Math.sin(t));
  }
  return p;
}

/** Handwriting at a sparse sample rate: an open spiral, few points per turn. */
function spiral(cx: number, cy: number, turns: number, perTurn: number, grow: number): number[] {
  const p: number[] = [];
  for (let k = 0; k <= turns * perTurn; k++) {
    const t = (k / perTurn) * Math.PI * 2;
    p.push(cx + (6 + grow * t) * Math.cos(t), cy + (6 + grow * t) * Math.sin(t));
  }
  return p;
}

const base = { x: 0, y: 0, zoom: 1, scale: 1 };

/** Width bytes of a pressure-style stroke: full, then thinning to a tail at its end. */
function inkBytes(n: number, tail: number): Uint8Array {
  const b = new Uint8Array(n).fill(170);
  for (let k = 0; k < tail; k++) b[n - tail + k] = Math.max(4, Math.round(170 * (1 - (k + 1) / tail)));
  return b;
}

export const CASES: GpuCase[] = [
  {
    name: 'pen strokes',
    ...base,
    objects: [
      obj(ObjectType.STROKE, { points: wave(20, 60, 80, 4, 20), size: 4, color: 'black' }),
      obj(ObjectType.STROKE, { points: wave(30, 150, 50, 8, 30), size: 8, color: 'blue' }),
      obj(ObjectType.STROKE, { points: wave(40, 240, 120, 3, 10), size: 1, color: 'red' }),
      obj(ObjectType.STROKE, { points: [400, 40], size: 6, color: 'green' }),
    ],
  },
  {
    name: 'curvy pen handwriting, sparse points',
    ...base,
    objects: [
      obj(ObjectType.STROKE, { points: spiral(90, 110, 3, 7, 9), size: 5, color: 'black' }),
      // Cursive loops and a sharp down-up turn.
      obj(ObjectType.STROKE, { points: [200, 60, 230, 20, 255, 40, 240, 90, 215, 80, 250, 55, 290, 30, 300, 90, 310, 30, 350, 70, 340, 110, 380, 90], size: 8, color: 'blue' }),
      obj(ObjectType.STROKE, { points: [200, 200, 240, 150, 280, 230, 320, 160, 360, 240, 420, 170, 450, 260], size: 3, color: 'red' }),
      obj(ObjectType.STROKE, { points: [30, 250, 80, 200, 130, 270, 160, 230], size: 12, color: 'green' }),
    ],
  },
  {
    name: 'pressure-style ink with its fading tail',
    ...base,
    objects: [
      obj(ObjectType.STROKE, { points: wave(20, 80, 140, 3, 30), size: 8, color: 'blue', brush: 2, ink: inkBytes(140, 30) }),
      obj(ObjectType.STROKE, { points: wave(40, 200, 90, 4, 40), size: 5, color: 'black', brush: 2, ink: inkBytes(90, 10) }),
    ],
  },
  {
    name: 'lines and arrows',
    ...base,
    objects: [
      obj(ObjectType.LINE, { points: [20, 20, 300, 80], size: 4, color: 'black' }),
      obj(ObjectType.ARROW, { points: [20, 140, 300, 200], size: 3, color: 'blue' }),
      obj(ObjectType.ARROW, { points: [420, 250, 330, 120], size: 1, color: 'green' }),
      obj(ObjectType.LINE, { points: [20, 260, 300, 280], size: 3, color: 'purple', dashed: true }),
    ],
  },
  {
    name: 'boxes',
    ...base,
    objects: [
      obj(ObjectType.RECT, { box: { x: 20, y: 20, w: 150, h: 90 }, size: 4, color: 'black' }),
      obj(ObjectType.RECT, { box: { x: 380, y: 20, w: -150, h: 90 }, size: 3, color: 'red' }),
      obj(ObjectType.RECT, { box: { x: 40, y: 160, w: 120, h: 70 }, size: 3, color: 'blue', rotation: 3000 }),
      obj(ObjectType.ELLIPSE, { box: { x: 220, y: 150, w: 200, h: 110 }, size: 4, color: 'green' }),
      obj(ObjectType.RECT, { box: { x: 200, y: 270, w: 260, h: 20 }, size: 2, color: 'orange', dashed: true }),
    ],
  },
  {
    name: 'polygons and dashed ellipse',
    ...base,
    objects: [
      obj(ObjectType.POLYGON, { points: [30, 30, 200, 50, 120, 180], size: 4, color: 'black' }),
      obj(ObjectType.POLYGON, { points: [250, 40, 440, 120], size: 3, color: 'red' }),
      obj(ObjectType.ELLIPSE, { box: { x: 230, y: 150, w: 220, h: 130 }, size: 3, color: 'blue', dashed: true }),
      obj(ObjectType.POLYGON, { points: [30, 220, 120, 290, 200, 210, 150, 260], size: 2, color: 'purple', dashed: true }),
    ],
  },
  {
    name: 'translucent highlight overlaps',
    ...base,
    objects: [
      obj(ObjectType.STROKE, { points: wave(20, 150, 110, 4, 40), size: 6, color: 'black' }),
      obj(ObjectType.HIGHLIGHT, { points: loop(150, 150, 60), color: 'yellow' }),
      obj(ObjectType.HIGHLIGHT, { points: [40, 60, 440, 70], color: 'pink' }),
      obj(ObjectType.HIGHLIGHT, { points: [60, 40, 420, 260], color: 'blue' }),
      // There and back, the way back over most of the way there.
      obj(ObjectType.HIGHLIGHT, { points: [40, 270, 440, 270, 40, 280], color: 'blue' }),
    ],
    probes: [[240, 275], [100, 276]],
  },
  {
    name: 'live stroke at half opacity',
    ...base,
    objects: [obj(ObjectType.RECT, { box: { x: 60, y: 60, w: 300, h: 160 }, size: 6, color: 'red' })],
    live: {
      alpha: 0.5,
      objects: [
        obj(ObjectType.STROKE, { points: loop(200, 140, 70), size: 10, color: 'blue' }),
        obj(ObjectType.HIGHLIGHT, { points: loop(280, 160, 50), color: 'green' }),
        obj(ObjectType.STROKE, { points: [40, 260, 240, 260, 440, 260, 240, 262, 40, 262], size: 10, color: 'blue' }),
      ],
    },
    probes: [[140, 261], [340, 261]],
  },
  {
    name: 'drag preview turned and moved',
    ...base,
    objects: [
      obj(ObjectType.RECT, { box: { x: 40, y: 40, w: 160, h: 100 }, size: 4, color: 'black' }),
      obj(ObjectType.STROKE, { points: wave(60, 90, 40, 3, 20), size: 6, color: 'red' }),
      obj(ObjectType.HIGHLIGHT, { points: [60, 200, 220, 200], color: 'yellow' }),
    ],
    drag: { m: [Math.cos(0.3), Math.sin(0.3), -Math.sin(0.3), Math.cos(0.3), 220, -20], indices: [1, 2] },
  },
  {
    name: 'dot grid under a moved zoomed view',
    x: 100,
    y: 50,
    zoom: 1.5,
    scale: 1,
    grid: true,
    objects: [obj(ObjectType.STROKE, { points: wave(120, 120, 60, 3, 15), size: 4, color: 'black' })],
  },
  {
    name: 'dot grid at the page edge',
    x: 1400,
    y: 780,
    zoom: 1,
    scale: 1,
    grid: true,
    objects: [],
  },
  {
    name: 'texture in bands, turned',
    ...base,
    objects: [obj(ObjectType.LINE, { points: [20, 150, 460, 150], size: 6, color: 'black' })],
    image: { w: 64, h: 40, box: { x: 120, y: 60, w: 240, h: 150 }, rot: 0.2 },
  },
  {
    name: 'ruled lines paper',
    ...base,
    background: 'lines',
    objects: [obj(ObjectType.STROKE, { points: wave(30, 100, 60, 6, 20), size: 4, color: 'black' })],
  },
  {
    name: 'ruled handwriting paper, the whole page',
    ...base,
    scale: 0.3,
    background: 'oli',
    objects: [obj(ObjectType.STROKE, { points: wave(100, 300, 80, 15, 60), size: 8, color: 'blue' })],
  },
  {
    name: 'squared paper further down the page',
    ...base,
    y: 500,
    background: 'grid',
    // Its rules are a light border colour, 37 levels from white at most.
    tol: 16,
    objects: [],
  },
  {
    name: 'plain black chalkboard',
    ...base,
    background: 'chalk_black',
    objects: [obj(ObjectType.RECT, { box: { x: 60, y: 60, w: 200, h: 120 }, size: 4, color: 'yellow' })],
  },
  {
    name: 'green chalkboard with dots, most of the page',
    ...base,
    scale: 0.4,
    background: 'chalk_green_dots',
    objects: [],
  },
  {
    name: 'black chalkboard with ruled lines',
    ...base,
    background: 'chalk_black_lines',
    objects: [obj(ObjectType.LINE, { points: [40, 40, 400, 200], size: 3, color: 'yellow' })],
  },
];
