import { describe, expect, it } from 'vitest';
import { INK_FALLBACK } from '../render/colors';
import type { Tool } from '../model/vocab';
import { toolCursorCss } from './cursor';

function svgOf(css: string): string {
  const m = /^url\("data:image\/svg\+xml,([^"]+)"\) (\d+) (\d+), crosshair$/.exec(css);
  expect(m, css).not.toBeNull();
  return decodeURIComponent(m![1]!);
}

/** The inner circle's radius, fill, fill opacity and ring colour. */
function dot(css: string) {
  const svg = svgOf(css);
  const inner = [...svg.matchAll(/<circle ([^>]+)\/>/g)][1]![1]!;
  const attr = (name: string) => new RegExp(`${name}="([^"]+)"`).exec(inner)![1]!;
  return { r: Number(attr('r')), fill: attr('fill'), opacity: Number(attr('fill-opacity')), ring: attr('stroke') };
}

describe('toolCursorCss', () => {
  it.each<[string, Tool, string, string | null, 'thin' | 'medium' | 'thick', number, { r: number; fill: string; opacity: number; ring: string }]>([
    ['thick pen at 2 px per unit: 16 px wide', 'pen', 'red', null, 'thick', 2, { r: 8, fill: INK_FALLBACK.red, opacity: 1, ring: '#ffffff' }],
    ['thin pen at fit on a small board: at least 3 px', 'pen', 'blue', null, 'thin', 0.4, { r: 3, fill: INK_FALLBACK.blue, opacity: 1, ring: '#ffffff' }],
    ['huge zoom stops at 48 px', 'pen', 'black', null, 'thick', 20, { r: 48, fill: INK_FALLBACK.black, opacity: 1, ring: '#ffffff' }],
    ['highlight: 18 units in its own colour', 'highlight', 'black', 'yellow', 'thin', 1, { r: 9, fill: INK_FALLBACK.yellow, opacity: 0.35, ring: INK_FALLBACK.yellow }],
    ['highlight without its colour takes the pen colour', 'highlight', 'green', null, 'thin', 1, { r: 9, fill: INK_FALLBACK.green, opacity: 0.35, ring: INK_FALLBACK.green }],
    ['eraser: 24 px whatever the zoom', 'eraser', 'red', null, 'thick', 3, { r: 12, fill: '#ffffff', opacity: 0.25, ring: '#000000' }],
    ['laser: a red 10 px dot', 'laser', 'black', null, 'thin', 1, { r: 5, fill: '#ef4444', opacity: 1, ring: '#ffffff' }],
  ])('%s', (_, tool, color, hl, size, px, want) => {
    const css = toolCursorCss(tool, color, hl, size, INK_FALLBACK, px);
    expect(dot(css)).toEqual(want);
    // The hot spot is the centre of the image.
    const [, x, y] = /\) (\d+) (\d+),/.exec(css)!;
    const width = Number(/width="(\d+)"/.exec(svgOf(css))![1]);
    expect([Number(x), Number(y)]).toEqual([Math.round(width / 2), Math.round(width / 2)]);
  });

  it.each<[Tool, string]>([
    ['select', 'default'],
    ['hand', 'grab'],
    ['shape', 'crosshair'],
    ['text', 'text'],
    ['math', 'text'],
  ])('%s → %s', (tool, css) => {
    expect(toolCursorCss(tool, 'black', null, 'thin', INK_FALLBACK, 1)).toBe(css);
  });
});
