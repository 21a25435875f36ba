// The text tool on a fake clock: opening boxes by a tap, typing without
// publishing, the commit as one op, restyling, and the draft frames sent
// and received.

import { create, toBinary } from '@bufbuild/protobuf';
import { describe, expect, it, vi } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { TextDraftSchema } from '../../generated/moravine/collab/v1/sync_pb';
import { fromProtoProps, toProtoProps } from '../model/convert';
import { runsOf } from '../model/runs';
import type { BObject, BProps, BRun } from '../model/types';
import { FakeBoard } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';
import { DRAFT_TEXT_MAX, DraftInbox, DraftSender, type DraftSource } from './text-drafts';
import { fakeClockTimers } from '../sync/fake-socket';

useBoardTestClock();

const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);
const STUDENT = { id: 'u-an', isTeacher: false };

function textObj(id: string, x: number, y: number, text: string, extra: Partial<BProps> = {}): BObject {
  return { id, type: ObjectType.TEXT, groupId: '', zKey: id, props: { points: [x, y], text, color: 'black', fontSize: 30, ...extra } };
}

async function opened(seed: (b: FakeBoard) => void = () => {}) {
  let n = 0;
  const b = new FakeBoard({ viewer: STUDENT, engine: { viewCore: false, nameOf: (uid) => `Bạn ${uid}`, newId: () => `t${++n}` } });
  seed(b);
  b.engine.bind();
  await b.online(flush, { canWrite: true });
  await flush();
  b.engine.setTool('text');
  return b;
}

const run = (text: string, o: Partial<BRun> = {}): BRun => ({ text, color: 'black', fontSize: 30, bold: false, italic: false, ...o });

describe('opening a box', () => {
  const cases: { name: string; at: [number, number]; answer: 'new' | 'edit'; id: string }[] = [
    { name: 'on nothing: a new box centred on the tap', at: [100, 200], answer: 'new', id: 't1' },
    { name: 'on the own box: that box', at: [405, 410], answer: 'edit', id: 'mine' },
    { name: 'on a classmate’s box: a new box on top', at: [805, 410], answer: 'new', id: 't1' },
    { name: 'on a locked own box: a new box', at: [1205, 410], answer: 'new', id: 't1' },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const b = await opened((b) => {
        b.seed('p1', textObj('mine', 400, 400, 'của em'), 'u-an');
        b.seed('p1', textObj('theirs', 800, 400, 'của bạn'), 'u-binh');
        b.seed('p1', textObj('locked', 1200, 400, 'khoá', { locked: true }), 'u-an');
      });
      expect(b.engine.tapText(...c.at)).toBe(c.answer);
      const t = b.engine.textEditing!;
      expect(t.id).toBe(c.id);
      expect(b.engine.getState().textEdit).toBe(c.id);
      if (c.answer === 'new') expect([t.x, t.y]).toEqual([c.at[0], c.at[1] - 15]);
      else expect(t.hitAt).toEqual({ x: 5, y: 10 });
    });
  }
});

describe('typing and committing', () => {
  it('publishes nothing and repaints nothing while typing', async () => {
    const b = await opened();
    b.engine.tapText(100, 100);
    const rev = b.engine.getState().rev;
    const draws = b.draws.length;
    for (const s of ['X', 'Xi', 'Xin', 'Xin ch', 'Xin chào']) b.engine.updateText([run(s)]);
    expect(b.engine.getState().rev).toBe(rev);
    expect(b.draws.length).toBe(draws);
    expect(b.engine.textEditing!.text).toBe('Xin chào');
  });

  const commits: { name: string; typed: BRun[]; wraps: number[]; text: string | null }[] = [
    { name: 'a plain box', typed: [run('Xin chào')], wraps: [], text: 'Xin chào' },
    { name: 'spaces and empty lines trimmed', typed: [run('  \n Học bài \n\n')], wraps: [], text: 'Học bài' },
    { name: 'a soft wrap after a space becomes the break', typed: [run('hello world')], wraps: [6], text: 'hello\nworld' },
    { name: 'a soft wrap inside a word adds a break', typed: [run('abcdef')], wraps: [3], text: 'abc\ndef' },
    { name: 'an empty box adds nothing', typed: [run('   ')], wraps: [], text: null },
  ];
  for (const c of commits) {
    it(`commits ${c.name}`, async () => {
      const b = await opened();
      b.engine.tapText(100, 100);
      b.engine.setTextWraps('t1', () => c.wraps);
      b.engine.updateText(c.typed);
      b.engine.finishText();
      const adds = b.socket.ops().filter((o) => o.kind.case === 'addObject');
      if (c.text === null) return expect(adds).toHaveLength(0);
      expect(adds).toHaveLength(1);
      const obj = adds[0]!.kind.value as { object: { id: string; props: unknown } };
      expect(obj.object.id).toBe('t1');
      expect(b.engine.page('p1')!.objects.get('t1')!.props.text).toBe(c.text);
      expect(b.engine.getState().textEdit).toBeNull();
    });
  }

  it('cuts at 2,000 characters without halving an emoji', async () => {
    const b = await opened();
    b.engine.tapText(100, 100);
    b.engine.updateText('a'.repeat(1999) + '😀' + 'b'.repeat(10));
    expect(b.engine.textEditing!.text).toBe('a'.repeat(1999) + '😀');
  });

  const edits: { name: string; typed: string; op: 'setProps' | 'delete' | null }[] = [
    { name: 'a changed box is set', typed: 'của em nhé', op: 'setProps' },
    { name: 'an emptied box is deleted', typed: ' ', op: 'delete' },
    { name: 'an unchanged box sends nothing', typed: 'của em', op: null },
  ];
  for (const c of edits) {
    it(`editing: ${c.name}`, async () => {
      const b = await opened((b) => b.seed('p1', textObj('mine', 400, 400, 'của em'), 'u-an'));
      b.engine.tapText(405, 410);
      expect(b.engine.staticSkip().has('mine')).toBe(true);
      b.engine.updateText(c.typed);
      b.engine.finishText();
      const sent = b.socket.ops().map((o) => o.kind.case);
      expect(sent).toEqual(c.op ? [c.op] : []);
      expect(b.engine.staticSkip().has('mine')).toBe(false);
    });
  }
});

describe('the box closing by itself', () => {
  const cases: { name: string; act: (b: FakeBoard) => Promise<void> }[] = [
    {
      name: 'the write permission goes',
      act: async (b) => {
        b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 2n }, canWrite: false } });
        await flush();
      },
    },
    { name: 'the tool changes', act: async (b) => void b.engine.setTool('pen') },
  ];
  for (const c of cases) {
    it(`${c.name}: ${c.name.startsWith('the write') ? 'nothing is sent' : 'the box is committed'}`, async () => {
      const b = await opened();
      b.engine.tapText(100, 100);
      b.engine.updateText('chào');
      await c.act(b);
      expect(b.engine.getState().textEdit).toBeNull();
      expect(b.socket.ops().filter((o) => o.kind.case === 'addObject')).toHaveLength(c.name.startsWith('the write') ? 0 : 1);
    });
  }

  const shifts: { dy: number; y: number }[] = [
    { dy: -0.4, y: 85 },
    { dy: -20, y: 65 },
    { dy: -500, y: 0 },
  ];
  for (const c of shifts) {
    it(`shifting by ${c.dy} puts the anchor at ${c.y}`, async () => {
      const b = await opened();
      b.engine.tapText(100, 100);
      b.engine.shiftText(c.dy);
      expect(b.engine.textEditing!.y).toBe(c.y);
    });
  }
});

describe('styles', () => {
  it('bold on a selection splits the runs; unbolding the whole box clears them on the wire', async () => {
    const b = await opened((b) => b.seed('p1', textObj('mine', 400, 400, 'một hai ba'), 'u-an'));
    b.engine.tapText(405, 410);
    b.engine.setTextSel([4, 7]);
    expect(b.engine.textStyle()).toMatchObject({ scope: 'sel', bold: false });
    b.engine.toggleTextStyle('bold');
    expect(b.engine.textEditing!.runs.map((r) => [r.text, r.bold])).toEqual([
      ['một ', false],
      ['hai', true],
      [' ba', false],
    ]);
    b.engine.finishText();
    b.engine.tapText(405, 410);
    b.engine.setTextSel(null);
    b.engine.toggleTextStyle('bold'); // the box's first run is not bold: all bold
    b.engine.toggleTextStyle('bold'); // and back to none
    b.engine.finishText();
    const sets = b.socket.ops().filter((o) => o.kind.case === 'setProps');
    const last = (sets.at(-1)!.kind.value as { props: Parameters<typeof fromProtoProps>[0] }).props!;
    expect(last.bold).toBe(false);
    expect(last.italic).toBe(false);
    expect(last.runs?.items ?? []).toEqual([]);
  });

  it('a new box restyled as a whole keeps its first line on the tap', async () => {
    const b = await opened();
    b.engine.tapText(100, 200);
    b.engine.setFontSize(56);
    const t = b.engine.textEditing!;
    expect(t.y + t.fontSize / 2).toBe(200);
    expect(b.engine.textStyle()).toMatchObject({ scope: 'box', fontSize: 56 });
  });
});

describe('text boxes held by the select tool', () => {
  // The select tool's own commands come from elsewhere: the selection is set as they would set it.
  const select = (b: FakeBoard, ids: string[]) => (b.engine as unknown as { set(p: { selection: string[] }): void }).set({ selection: ids });
  const cases: { name: string; ids: string[]; act: (b: FakeBoard) => void; texts: Record<string, Partial<BProps>>; ops: number }[] = [
    { name: 'bold on two boxes: one SetProps each', ids: ['a', 'b'], act: (b) => b.engine.toggleTextStyle('bold'), texts: { a: { bold: true }, b: { bold: true } }, ops: 2 },
    { name: 'a size restyles every run', ids: ['a'], act: (b) => b.engine.setFontSize(56), texts: { a: { fontSize: 56 } }, ops: 1 },
    { name: 'a colour restyles every run', ids: ['a', 'b'], act: (b) => b.engine.setColor('red'), texts: { a: { color: 'red' }, b: { color: 'red' } }, ops: 2 },
    { name: 'a selection holding a stroke is left alone', ids: ['a', 's'], act: (b) => b.engine.toggleTextStyle('bold'), texts: { a: {} }, ops: 0 },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const b = await opened((b) => {
        b.seed('p1', textObj('a', 100, 100, 'một', { runs: [run('m', { color: 'blue' }), run('ột')] }), 'u-an');
        b.seed('p1', textObj('b', 100, 300, 'hai'), 'u-an');
        b.seed('p1', { id: 's', type: ObjectType.STROKE, groupId: '', zKey: 's', props: { points: [0, 0, 5, 5], color: 'black', size: 2 } }, 'u-an');
      });
      b.engine.setTool('select');
      select(b, c.ids);
      c.act(b);
      expect(b.socket.ops().filter((o) => o.kind.case === 'setProps')).toHaveLength(c.ops);
      for (const [id, want] of Object.entries(c.texts)) {
        const p = b.engine.page('p1')!.objects.get(id)!.props;
        expect(p).toMatchObject(want);
        for (const r of runsOf(p)) expect(r).toMatchObject(want);
      }
      if (c.ops > 1) {
        b.engine.undoOnce();
        expect(['a', 'b'].map((id) => b.engine.page('p1')!.objects.get(id)!.props.bold ?? false)).toEqual([false, false]);
      }
    });
  }
});

describe('draft frames sent', () => {
  it('sends at most 10 a second, each under 2 KB, then an end frame', async () => {
    const b = await opened();
    b.engine.tapText(100, 100);
    let s = '';
    for (let i = 0; i < 100; i++) {
      s += i % 7 === 0 ? ' ' : 'ư';
      b.engine.updateText([run(s.slice(0, i % 2 ? undefined : s.length), { bold: i % 3 === 0 })]);
      await advance(10);
    }
    await advance(100);
    const frames = b.socket.frames('textDraft');
    expect(frames.length).toBeGreaterThan(5);
    expect(frames.length).toBeLessThanOrEqual(11);
    for (const f of frames) expect(toBinary(TextDraftSchema, f as never).length).toBeLessThan(2048);
    expect(fromProtoProps(frames.at(-1)!.props).text).toBe(s);
    b.engine.finishText();
    expect(b.socket.frames('textDraft').at(-1)!.end).toBe(true);
  });

  it('an unchanged open box beats every 2 s', async () => {
    const b = await opened();
    b.engine.tapText(100, 100);
    b.engine.updateText('chào');
    await advance(4100);
    expect(b.socket.frames('textDraft')).toHaveLength(3);
  });
});

function source(text: string, runs: BRun[] = []): DraftSource {
  return { id: 'box', pageId: 'p1', fresh: true, x: 10, y: 20, color: 'black', fontSize: 30, bold: false, italic: false, text, runs };
}

describe('the draft cut', () => {
  const e = 'é'.normalize('NFD'); // e and a combining accent
  const cases: { name: string; text: string; kept: number }[] = [
    { name: 'an emoji with its skin tone across the limit', text: 'a'.repeat(499) + '👍🏽b', kept: 499 },
    { name: 'an emoji just inside the limit', text: 'a'.repeat(499) + '😀b', kept: 501 },
    { name: 'a letter with a combining mark across the limit', text: 'a'.repeat(499) + e + 'b', kept: 499 },
    { name: 'a flag (two pairs) across the limit', text: 'a'.repeat(499) + '🇻🇳b', kept: 499 },
    { name: 'precomposed Vietnamese: the runs too large for a frame are dropped', text: 'ệ'.repeat(600), kept: 500 },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const sent: unknown[] = [];
      const s = new DraftSender({ timers: fakeClockTimers, now: Date.now, send: (f) => sent.push(f), current: () => source(c.text, [run(c.text.slice(0, 3), { bold: true }), run(c.text.slice(3))]) });
      s.schedule();
      const p = fromProtoProps((sent[0] as { props: never }).props);
      expect(p.text).toBe(c.text.slice(0, c.kept));
      expect([...p.text!].length).toBeLessThanOrEqual(DRAFT_TEXT_MAX);
      if (p.runs) expect(p.runs.map((r) => r.text).join('')).toBe(p.text);
      expect(toBinary(TextDraftSchema, create(TextDraftSchema, sent[0] as never)).length).toBeLessThan(2048);
      s.dispose();
    });
  }
});

describe('draft frames received', () => {
  async function withDraft(edit = false) {
    const b = await opened((b) => b.seed('p1', textObj('theirs', 800, 400, 'cũ'), 'u-binh'));
    const frame = (rev: number, text: string, end = false) =>
      b.socket.push({ case: 'textDraft', value: { id: 'theirs', pageId: 'p1', uid: 'u-binh', rev, edit, end, props: toProtoProps({ text, points: [800, 400], color: 'blue', fontSize: 40 }) } });
    return { b, frame };
  }

  it('shows a classmate’s draft with their name, newer revisions only', async () => {
    const { b, frame } = await withDraft();
    frame(5, 'Xin');
    await flush();
    frame(4, 'older');
    await flush();
    const [d] = b.engine.textDrafts();
    expect(d).toMatchObject({ name: 'Bạn u-binh', text: 'Xin', x: 800, y: 400, color: 'blue', fontSize: 40, ended: false });
  });

  const drops: { name: string; end: boolean; after: number; kept: number }[] = [
    { name: 'an ended draft stays 1.5 s', end: true, after: 1000, kept: 1 },
    { name: 'an ended draft goes after 1.5 s', end: true, after: 2100, kept: 0 },
    { name: 'a silent draft stays 6 s', end: false, after: 5500, kept: 1 },
    { name: 'a silent draft goes after 6 s', end: false, after: 6600, kept: 0 },
  ];
  for (const c of drops) {
    it(c.name, async () => {
      const { b, frame } = await withDraft();
      frame(1, 'Xin');
      if (c.end) frame(2, '', true);
      await flush();
      await advance(c.after);
      expect(b.engine.textDrafts()).toHaveLength(c.kept);
    });
  }

  it('an edit draft hides the stored box until the committed op drops it', async () => {
    const { b, frame } = await withDraft(true);
    frame(1, 'mới');
    await flush();
    expect(b.engine.staticSkip().has('theirs')).toBe(true);
    b.socket.broadcast(1, (await import('../model/ops')).ops.setProps('p1', 'theirs', { text: 'mới', points: [800, 400] }), 'u-binh');
    await flush();
    expect(b.engine.textDrafts()).toHaveLength(0);
    expect(b.engine.staticSkip().has('theirs')).toBe(false);
  });

  it('a sender that reloaded is shown at once, not after its old revisions', async () => {
    const got: string[] = [];
    const inbox = new DraftInbox({ timers: fakeClockTimers, now: Date.now, viewerId: 'u-gv', viewPageId: () => 'p1', nameOf: (u) => u, repaint: () => {} });
    const relay = (f: unknown) => {
      const frame = create(TextDraftSchema, { ...(f as object), uid: 'u-an' });
      inbox.receive(frame);
      got.push(inbox.drafts.get('box')?.text ?? '');
    };
    let text = '';
    const before = new DraftSender({ timers: fakeClockTimers, now: Date.now, send: relay, current: () => source(text) });
    for (let i = 0; i < 40; i++) {
      text += 'a';
      before.schedule();
      await advance(100);
    }
    before.dispose();
    await advance(300);
    const after = new DraftSender({ timers: fakeClockTimers, now: Date.now, send: relay, current: () => source('sau khi tải lại') });
    after.schedule();
    expect(got.at(-1)).toBe('sau khi tải lại');
    after.dispose();
    inbox.dispose();
  });
});
