// Personal formula templates: each account sees and changes only its own,
// and a save is refused with the reason the client shows.

import { describe, expect, it } from 'vitest';
import { DELETE_MATH_TEMPLATE, MY_MATH_TEMPLATES, SAVE_MATH_TEMPLATE } from '../../../src/api';
import type { SchoolServer } from '../server';
import { useTestServer } from '../testing/use-server';
import { TEMPLATES_MAX } from './math';
import { gql, ok } from './testing';

const AN = 'seed.an';
const BINH = 'seed.binh';
let server: SchoolServer;
useTestServer((s) => (server = s));

const save = async (input: { name: string; latex: string; shortcut?: string | null; id?: string | null }, token = AN) =>
  (await ok(server, SAVE_MATH_TEMPLATE, { input }, { token })).saveMathTemplate;
const mine = async (token = AN) => (await ok(server, MY_MATH_TEMPLATES, {}, { token })).myMathTemplates;

describe('personal formula templates', () => {
  it('saves with the name trimmed and the shortcut lower-cased, lists and deletes only the owner’s', async () => {
    const s = await save({ name: '  Tổng bình phương ', latex: 'a^2+b^2', shortcut: ' TBP ' });
    expect(s).toMatchObject({ ok: true, reason: null, template: { name: 'Tổng bình phương', shortcut: 'tbp', latex: 'a^2+b^2' } });
    const id = s.template!.id;
    expect((await mine()).map((t) => t.id)).toEqual([id]);
    expect(await mine(BINH)).toEqual([]);
    expect((await ok(server, DELETE_MATH_TEMPLATE, { id }, { token: BINH })).deleteMathTemplate).toBe(false);
    expect((await ok(server, DELETE_MATH_TEMPLATE, { id }, { token: AN })).deleteMathTemplate).toBe(true);
    expect(await mine()).toEqual([]);
  });

  it.each<[string, { name: string; latex: string; shortcut?: string | null }, string]>([
    ['an empty name', { name: '   ', latex: 'x' }, 'NAME_EMPTY'],
    ['an empty formula', { name: 'A', latex: '  ' }, 'LATEX_BAD'],
    ['an open brace', { name: 'A', latex: '\\frac{1}{2' }, 'LATEX_BAD'],
    ['an environment left open', { name: 'A', latex: '\\begin{cases}x' }, 'LATEX_BAD'],
    ['a formula over 2,000 characters', { name: 'A', latex: 'x'.repeat(2_001) }, 'LATEX_BAD'],
    ['a one-letter shortcut', { name: 'A', latex: 'x', shortcut: 'a' }, 'SHORTCUT_BAD'],
    ['a shortcut starting with a digit', { name: 'A', latex: 'x', shortcut: '1ab' }, 'SHORTCUT_BAD'],
    ['an accented shortcut', { name: 'A', latex: 'x', shortcut: 'căn' }, 'SHORTCUT_BAD'],
    ['a 13-character shortcut', { name: 'A', latex: 'x', shortcut: 'a'.repeat(13) }, 'SHORTCUT_BAD'],
  ])('refuses %s', async (_what, input, reason) => {
    expect(await save(input)).toEqual({ ok: false, reason, template: null });
  });

  it('refuses a shortcut already used by the same account only', async () => {
    expect((await save({ name: 'A', latex: 'x', shortcut: 'ab' })).ok).toBe(true);
    expect(await save({ name: 'B', latex: 'y', shortcut: 'AB' })).toEqual({ ok: false, reason: 'SHORTCUT_TAKEN', template: null });
    expect((await save({ name: 'B', latex: 'y', shortcut: 'ab' }, BINH)).ok).toBe(true);
  });

  it('refuses a new template past the limit but still edits an existing one', async () => {
    for (let i = 0; i < TEMPLATES_MAX; i++) await save({ name: `M${i}`, latex: `x_${i}` }, BINH);
    expect(await save({ name: 'Một nữa', latex: 'y' }, BINH)).toEqual({ ok: false, reason: 'TOO_MANY', template: null });
    const first = (await mine(BINH))[0]!;
    expect(await save({ id: first.id, name: 'Đổi tên', latex: first.latex }, BINH)).toMatchObject({ ok: true, template: { id: first.id, name: 'Đổi tên' } });
  });

  it.each([
    ['a name over 60 characters', { name: 'a'.repeat(61), latex: 'x' }, 'BAD_REQUEST'],
    ['another account’s template', { id: 'mt-none', name: 'A', latex: 'x' }, 'NOT_FOUND'],
  ])('answers %s with an error', async (_what, input, code) => {
    const r = await gql(server, SAVE_MATH_TEMPLATE, { input }, { token: AN });
    expect(r.errors?.[0]?.extensions).toMatchObject({ code });
  });
});
