import { describe, expect, it } from 'vitest';
import { fitLevel, LEVEL_TOOLS, levelAttr, tierKey, tierT, UI_LEVELS, uiLevelOf, type PenPick, type UiLevel } from './levels';
import { boardT } from './texts';

const t = boardT('VI');

describe('UI levels', () => {
  it.each<[UiLevel, string, string, string]>([
    ['G1_2', 'g12', 'Phép tính', 'Cả lớp được viết'],
    ['G3_5', 'g35', 'Công thức', 'Cả lớp đang được viết'],
    ['G6_12', 'g612', 'Công thức', 'Cả lớp được viết'],
  ])('%s: attribute %s, formula tool %s, whole class %s', (level, attr, math, all) => {
    expect(levelAttr(level)).toBe(attr);
    expect(tierT(t, level)('toolMath')).toBe(math);
    expect(tierT(t, level)('stAll')).toBe(all);
  });

  it.each([
    ['stGranted', 'G1_2', 'stGranted'],
    ['stGranted', 'G6_12', 'stGranted_g612'],
    ['stReadonly', 'G1_2', 'stReadonly_g12'],
    ['stReadonly', 'G6_12', 'stReadonly'],
    ['toolPen', 'G1_2', 'toolPen'],
    ['noSuchKey', 'G1_2', 'noSuchKey'],
  ] as const)('tierKey(%s, %s) is %s: a variant only where the table has one', (key, level, want) => {
    expect(tierKey(key, level, t)).toBe(want);
  });

  it('reads an unknown level from the server as the middle one', () => {
    expect([uiLevelOf('G1_2'), uiLevelOf('G6_12'), uiLevelOf('G3_5'), uiLevelOf(null), uiLevelOf('G9')]).toEqual(['G1_2', 'G6_12', 'G3_5', 'G3_5', 'G3_5']);
  });

  it('gives every level the same full set of tools', () => {
    for (const level of UI_LEVELS) {
      expect(LEVEL_TOOLS[level]).toMatchObject({ inline: false, redo: true, shapes: true, image: true });
      expect(LEVEL_TOOLS[level].colors).toHaveLength(8);
      expect(LEVEL_TOOLS[level].tools).toEqual(['select', 'hand', 'pen', 'highlight', 'eraser', 'text', 'math']);
    }
  });

  it.each<[string, PenPick, PenPick]>([
    ['an allowed pick stays', { tool: 'highlight', color: 'red', size: 'thick' }, { tool: 'highlight', color: 'red', size: 'thick' }],
    ['laser and shapes are always allowed', { tool: 'laser', color: 'blue', size: 'thin' }, { tool: 'laser', color: 'blue', size: 'thin' }],
    ['shape', { tool: 'shape', color: 'blue', size: 'thin' }, { tool: 'shape', color: 'blue', size: 'thin' }],
    ['a colour outside becomes black', { tool: 'pen', color: 'yellow' as never, size: 'medium' }, { tool: 'pen', color: 'black', size: 'medium' }],
    ['a size outside becomes the first', { tool: 'pen', color: 'red', size: 'huge' as never }, { tool: 'pen', color: 'red', size: 'thin' }],
    ['a tool outside becomes the pen', { tool: 'wand' as never, color: 'red', size: 'thin' }, { tool: 'pen', color: 'red', size: 'thin' }],
  ])('fitLevel: %s', (_, pick, want) => {
    for (const level of UI_LEVELS) expect(fitLevel(level, pick)).toEqual(want);
  });
});
