import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  deleteMathTemplate,
  loadMathTemplates,
  mathTemplatesNow,
  saveMathTemplate,
  setMathTemplateBackend,
  type MathTemplate,
  type MathTemplateBackend,
} from './templates';

const tpl = (id: string, shortcut: string | null = null): MathTemplate => ({ id, name: id, shortcut, latex: 'x' });

function backend(list: MathTemplate[] = []): MathTemplateBackend & { [K in keyof MathTemplateBackend]: ReturnType<typeof vi.fn> } {
  let n = 0;
  return {
    list: vi.fn(async () => list),
    save: vi.fn(async (input) => ({ ok: true as const, template: { id: `t${++n}`, ...input } })),
    remove: vi.fn(async () => true),
  };
}

afterEach(() => setMathTemplateBackend(null));

describe('saving a template', () => {
  it.each<[string, string, string | null, string | null]>([
    ['a shortcut starting with a digit', 'A', '1ab', 'SHORTCUT_BAD'],
    ['a one-letter shortcut', 'A', 'a', 'SHORTCUT_BAD'],
    ['a shortcut of 13 characters', 'A', 'a'.repeat(13), 'SHORTCUT_BAD'],
    ['a shortcut with a dash', 'A', 'a-b', 'SHORTCUT_BAD'],
    ['an empty name', '   ', 'ab', 'NAME_EMPTY'],
    ['a two-letter shortcut', 'A', 'ab', null],
    ['an upper-case shortcut, lower-cased', 'A', 'AB12', null],
    ['no shortcut', 'A', null, null],
  ])('%s', async (_n, name, shortcut, refusal) => {
    setMathTemplateBackend(backend());
    const res = await saveMathTemplate({ name, shortcut, latex: 'x' });
    expect(res.ok ? null : res.reason).toBe(refusal);
  });

  it('trims and cuts the name, lower-cases the shortcut and puts the template first', async () => {
    const b = backend([tpl('old', 'xy')]);
    setMathTemplateBackend(b);
    await loadMathTemplates();
    const res = await saveMathTemplate({ name: `  ${'é'.repeat(70)}  `, shortcut: 'QQ', latex: 'q' });
    expect(res.ok).toBe(true);
    expect(b.save).toHaveBeenCalledWith({ name: 'é'.repeat(60), shortcut: 'qq', latex: 'q' });
    expect(mathTemplatesNow().map((t) => t.id)).toEqual(['t1', 'old']);
    expect(await saveMathTemplate({ name: 'B', shortcut: 'xy', latex: 'x' })).toEqual({ ok: false, reason: 'SHORTCUT_TAKEN' });
  });

  it('answers FAIL without a backend or when it throws, and passes on its refusals', async () => {
    expect(await saveMathTemplate({ name: 'A', shortcut: null, latex: 'x' })).toEqual({ ok: false, reason: 'FAIL' });
    const b = backend();
    b.save.mockRejectedValueOnce(new Error('net')).mockResolvedValueOnce({ ok: false, reason: 'TOO_MANY' });
    setMathTemplateBackend(b);
    expect(await saveMathTemplate({ name: 'A', shortcut: null, latex: 'x' })).toEqual({ ok: false, reason: 'FAIL' });
    expect(await saveMathTemplate({ name: 'A', shortcut: null, latex: 'x' })).toEqual({ ok: false, reason: 'TOO_MANY' });
    expect(mathTemplatesNow()).toEqual([]);
  });
});

describe('the list', () => {
  it('loads once; a failure leaves it empty and the next opening retries', async () => {
    const b = backend([tpl('a')]);
    b.list.mockRejectedValueOnce(new Error('net'));
    setMathTemplateBackend(b);
    await loadMathTemplates();
    expect(mathTemplatesNow()).toEqual([]);
    await loadMathTemplates();
    await loadMathTemplates();
    expect(mathTemplatesNow().map((t) => t.id)).toEqual(['a']);
    expect(b.list).toHaveBeenCalledTimes(2);
  });

  it('removes at once and puts the template back where it was when the backend refuses', async () => {
    const b = backend([tpl('a'), tpl('b'), tpl('c')]);
    setMathTemplateBackend(b);
    await loadMathTemplates();
    b.remove.mockResolvedValueOnce(false);
    const pending = deleteMathTemplate('b');
    expect(mathTemplatesNow().map((t) => t.id)).toEqual(['a', 'c']);
    expect(await pending).toBe(false);
    expect(mathTemplatesNow().map((t) => t.id)).toEqual(['a', 'b', 'c']);
    b.remove.mockRejectedValueOnce(new Error('net'));
    await deleteMathTemplate('a');
    expect(mathTemplatesNow().map((t) => t.id)).toEqual(['a', 'b', 'c']);
    await deleteMathTemplate('c');
    expect(mathTemplatesNow().map((t) => t.id)).toEqual(['a', 'b']);
  });

  it('drops the list, and late answers, when the account changes', async () => {
    let release!: (l: MathTemplate[]) => void;
    const slow = backend();
    slow.list.mockImplementation(() => new Promise((r) => (release = r)));
    setMathTemplateBackend(slow);
    const loading = loadMathTemplates();
    setMathTemplateBackend(backend([tpl('mine')]));
    release([tpl('theirs')]);
    await loading;
    expect(mathTemplatesNow()).toEqual([]);
    await loadMathTemplates();
    expect(mathTemplatesNow().map((t) => t.id)).toEqual(['mine']);
  });
});
