import { describe, expect, it } from 'vitest';
import { fallbackText, setMathRuntimeSource } from '../../../packages/classroom-kit/src/board/math/api';
import { MathRuntime } from '../../../packages/classroom-kit/src/board/math/instance';
import { MATH_ABI_VERSION } from '../../../packages/classroom-kit/src/board/math/ops';
import { mathBytes } from '../../../packages/classroom-kit/src/board/math/test-module';
import { testServer } from '../testing/harness';
import { DEMO_FORMULA_ID, DEMO_FORMULA_LATEX, DEMO_FORMULA_TEXT } from './demo-formula';

const CLASS_BOARD = 'brd-lop-toan-12';

describe('the demo teacher', () => {
  it('writes one formula on the class board, stored with the engine’s text form', async () => {
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 0, lessonEveryMs: 0, activityAfterMs: 0, inviteAfterMs: 0 } });
    try {
      demo.demoTeacher!.tick();
      demo.demoTeacher!.tick();
      const board = demo.world.boards.get(CLASS_BOARD)!;
      const added = board.log.filter((o) => o.op?.kind.case === 'addObject');
      expect(added).toHaveLength(1);
      const page = [...board.pages.values()][0]!;
      const box = page.objects.get(DEMO_FORMULA_ID)!;
      const math = box.obj.props!.runs!.items.find((r) => r.math !== '')!;
      expect(math.math).toBe(DEMO_FORMULA_LATEX);
      const rt = MathRuntime.fromModule(new WebAssembly.Module(mathBytes()), MATH_ABI_VERSION)!;
      setMathRuntimeSource(() => rt);
      expect(fallbackText(DEMO_FORMULA_LATEX)).toEqual({ ok: true, value: DEMO_FORMULA_TEXT });
    } finally {
      setMathRuntimeSource(null);
      await demo.close();
    }
  });
});
