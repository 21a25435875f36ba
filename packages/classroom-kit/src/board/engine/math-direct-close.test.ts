// A formula edited on the board and every way its editor can close, with a
// correct and with a broken source: the student's change is committed, or
// the editor stays open with its message, or the board keeps the last
// correct formula and says so. Never a quiet loss.

import { describe, expect, it } from 'vitest';
import { ops } from '../model/ops';
import { u64 } from '../model/units';
import { DirectSession, type DirectSource } from '../math/direct/direct-session';
import { mathOk } from '../math/ops';
import { useBoardTestClock, flush } from './fake-clock';
import { formula, mathBoard } from './math-fixture';

useBoardTestClock();

// The source is the LaTeX itself; an unclosed brace is the one issue known.
const source: DirectSource = {
  toLatex: (s) => mathOk(s),
  fromLatex: (l) => mathOk(l),
  check: (s) => mathOk((s.match(/{/g) ?? []).length > (s.match(/}/g) ?? []).length ? [{ code: 'missing_close', at: s.length, arg: '{' }] : []),
};
const texts = { issue: (i: { code: string }) => `issue:${i.code}`, unreadable: 'unreadable', refused: (e: string) => `refused(${e})` };

type Rig = Awaited<ReturnType<typeof mathBoard>>;

/** A board with the student's formula `x+1` open for editing at its source. */
async function editing() {
  const r = await mathBoard((b) => b.seed('p1', formula('mine', 400, 400, 'x+1'), 'u-an'));
  const e = r.b.engine;
  e.setTool('select');
  expect(e.editMathAt(405, 420)).toBe(true);
  return { r, e, s: new DirectSession(e, source, texts, e.mathOutput()!.latex) };
}
type Way = (r: Rig, s: DirectSession) => void | Promise<void>;

const WAYS: Record<string, Way> = {
  'a change of tool': (r) => void r.b.engine.setTool('pen'),
  'an own page turn': (r) => r.b.engine.goPage('p2'),
  'following the teacher to another page': async (r) => {
    r.b.play(ops.setCurrentPage('p2'), 'u-gv');
    await flush();
  },
  'the box button': (_r, s) => s.openBox(),
  'writing taken away': async (r) => {
    r.b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: u64(2), actorUid: 'u-gv' }, canWrite: false } });
    await flush();
  },
  Escape: (_r, s) => s.cancel(),
  'focus leaving': (_r, s) => void s.leave(),
};

const GOOD = 'x+2';
const BROKEN = '\\frac{1}{2';

describe('closing a formula edited on the board', () => {
  it.each<[way: string, typed: string, open: 'closed' | 'open' | 'box', onBoard: string, kept: boolean, unsaved?: string[]]>([
    ['a change of tool', GOOD, 'closed', GOOD, false],
    ['a change of tool', BROKEN, 'closed', 'x+1', true],
    ['an own page turn', GOOD, 'closed', GOOD, false],
    ['an own page turn', BROKEN, 'closed', 'x+1', true],
    // The view goes with the teacher without a commit.
    ['following the teacher to another page', GOOD, 'closed', 'x+1', false],
    ['following the teacher to another page', BROKEN, 'closed', 'x+1', true],
    ['the box button', GOOD, 'box', 'x+1', false],
    ['the box button', BROKEN, 'box', 'x+1', true],
    // The formula waits as unsaved until writing comes back: the last correct one.
    ['writing taken away', GOOD, 'closed', 'x+1', false, [GOOD]],
    ['writing taken away', BROKEN, 'closed', 'x+1', true, ['x+1']],
    ['Escape', GOOD, 'closed', 'x+1', false],
    ['Escape', BROKEN, 'closed', 'x+1', false],
    ['focus leaving', GOOD, 'closed', GOOD, false],
    ['focus leaving', BROKEN, 'open', 'x+1', false],
  ])('%s with the source %s', async (way, typed, open, onBoard, kept, unsaved = []) => {
    const { r, e, s } = await editing();
    s.setSource(typed);
    await WAYS[way]!(r, s);
    await flush();

    const m = e.getState().mathEdit;
    expect(m === null ? 'closed' : m.direct ? 'open' : 'box').toBe(open);
    expect(e.page('p1')!.objects.get('mine')!.props.runs![0]!.math).toBe(onBoard);
    expect(r.b.notices.some((n) => n.key === 'bMathKept')).toBe(kept);
    expect(e.getState().mathUnsaved.map((u) => u.latex)).toEqual(unsaved);
    // What the box shows after the switch: the last correct formula when the source was broken.
    if (open === 'box') expect(e.mathOutput()!.latex).toBe(kept ? 'x+1' : GOOD);
    if (open === 'open') expect(s.view()).toMatchObject({ source: typed, error: 'refused(issue:missing_close)' });
  });

  it('a session that died while the source was broken keeps to its own text-only mode, without the notice', async () => {
    const { r, e, s } = await editing();
    s.setSource(BROKEN);
    r.math.last.trapNext = true;
    e.mathExec({ cmd: 'key', text: 'a' });
    expect(e.getState().mathEdit?.lost).toBe(true);
    e.setTool('pen');
    expect(e.getState().mathEdit).toBeNull();
    expect(r.b.notices.map((n) => n.key)).not.toContain('bMathKept');
  });

  it('a source mended after an error closes with the mended formula and no notice', async () => {
    const { r, e, s } = await editing();
    s.setSource(BROKEN);
    s.setSource('\\frac{1}{2}');
    e.setTool('pen');
    expect(e.page('p1')!.objects.get('mine')!.props.runs![0]!.math).toBe('\\frac{1}{2}');
    expect(r.b.notices.map((n) => n.key)).not.toContain('bMathKept');
  });

  it('after a broken source the board keeps the last correct formula typed, not the one at opening', async () => {
    const { r, e, s } = await editing();
    s.setSource('x+3');
    s.setSource('x+{3');
    e.setTool('pen');
    expect(e.page('p1')!.objects.get('mine')!.props.runs![0]!.math).toBe('x+3');
    expect(r.b.notices.map((n) => n.key)).toContain('bMathKept');
  });
});
