// Choosing a place for a new formula when every candidate is taken: the 289
// candidates of the rings each checked against 500 taken rectangles
// (target: at most 2 ms).
// Run: npx tsx tests/bench/math-place.ts

import { placeFormula, type PlaceRect } from '@moravine/classroom-kit/board/math/place';
import { formatMs, harness, printTable, time } from './measure';

const view: PlaceRect = { x: 0, y: 0, w: 1600, h: 900 };
// 499 small objects outside every candidate, then one covering the page: each candidate walks the whole list.
const taken: PlaceRect[] = Array.from({ length: 499 }, (_, i) => ({ x: 2000 + (i % 40) * 30, y: 1000 + Math.floor(i / 40) * 30, w: 20, h: 20 }));
taken.push(view);
const crowded: PlaceRect[] = Array.from({ length: 500 }, (_, i) => ({ x: (i % 25) * 64, y: Math.floor(i / 25) * 45, w: 60, h: 40 }));

console.log(harness());
const full = time('placeFormula, 289 candidates × 500 taken, none free', () => placeFormula({ w: 336, h: 140 }, { x: 800, y: 450 }, view, taken));
printTable('formula placement', [full, time('placeFormula, 500 objects tiling the page', () => placeFormula({ w: 336, h: 140 }, { x: 800, y: 450 }, view, crowded))]);
console.log(`Target: ≤ 2 ms (p90 ${formatMs(full.p90)}): ${full.p90 <= 2 ? 'met' : 'NOT MET'}`);
