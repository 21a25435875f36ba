// Names of 100 KB on the board: the engine hands out cut names (tags,
// notices, lasers), and the canvas draws its name tags short and inside the
// visible area.

import { describe, expect, it } from 'vitest';
import { PERSON_NAME_MAX, TAG_NAME_MAX, TITLE_MAX, clipText } from '../logic/clip-text';
import { hugeName } from '../logic/long-text-probe';
import { FakeBoard } from './engine/fake-board';
import { flush, useBoardTestClock } from './engine/fake-clock';
import { CHALK_INK_FALLBACK, INK_FALLBACK } from './render/colors';
import type { DrawContext } from './render/context';
import { drawAuthorTag, drawNameTag, typingLabel } from './render/markers';
import { recordingContext } from './render/record-ctx';
import { BOARD_W } from './model/units';

useBoardTestClock();

const NAME = hugeName('Nguyễn');
const LABEL = hugeName('Cô Lan ');
const TEACHER = { id: 'u-gv', isTeacher: true };

describe('the engine names people cut', () => {
  it.each<[string, (b: FakeBoard) => string, string]>([
    ['a name by user id', (b) => b.engine.nameOf('u-an'), clipText(NAME, PERSON_NAME_MAX)],
    ['a staff label', (b) => b.engine.staffLabel('u-gv'), clipText(LABEL, TITLE_MAX)],
    [
      'the own laser trail',
      (b) => {
        b.engine.laserDown(100, 100);
        return b.engine.lasers[0]!.name;
      },
      clipText(NAME, PERSON_NAME_MAX),
    ],
  ])('%s', async (_, read, want) => {
    const b = new FakeBoard({ viewer: TEACHER, engine: { viewCore: false, nameOf: () => NAME, staffLabel: () => LABEL } });
    b.engine.bind();
    await b.online(flush, { canWrite: true });
    await flush();
    expect(read(b)).toBe(want);
  });
});

describe('name tags on the canvas', () => {
  const dc = (): DrawContext & { rec: ReturnType<typeof recordingContext> } => {
    const rec = recordingContext();
    return { ctx: rec.ctx, scale: 1, palette: INK_FALLBACK, chalkPalette: CHALK_INK_FALLBACK, images: () => null, math: null, rec };
  };

  it.each<[string, (d: DrawContext) => void]>([
    ['a pointer or cursor tag', (d) => drawNameTag(d, BOARD_W - 10, 200, NAME, '#4f46e5')],
    ['an author tag', (d) => drawAuthorTag(d, BOARD_W - 10, 200, NAME, 1)],
    ['a typing tag', (d) => drawNameTag(d, BOARD_W - 10, 200, typingLabel(NAME), '#595676')],
  ])('%s is short and stays on the page', (_, draw) => {
    const d = dc();
    draw(d);
    const text = d.rec.calls.find((c) => c.op === 'fillText')!.args[0] as string;
    expect(Array.from(text).length).toBeLessThanOrEqual(TAG_NAME_MAX);
    expect(text).toMatch(/…/);
    const [x, , w] = d.rec.calls.find((c) => c.op === 'roundRect')!.args as number[];
    expect(x).toBeGreaterThanOrEqual(0);
    expect(x! + w!).toBeLessThanOrEqual(BOARD_W);
  });

  it('a typing tag keeps its words after a cut name', () => {
    const label = typingLabel(NAME);
    expect(label).toMatch(/^Nguyễn.*… đang gõ…$/);
    expect(Array.from(label).length).toBeLessThanOrEqual(TAG_NAME_MAX);
  });
});
