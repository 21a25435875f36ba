// A teacher's or student's own formula templates.

import { randomId, type MathTemplate } from '../world';
import { viewerOf, type Root } from './common';
import { refusal } from './endpoint';

export const TEMPLATES_MAX = 200;
const NAME_MAX = 60;
const LATEX_MAX = 2_000;
const SHORTCUT_RE = /^[a-z][a-z0-9]{1,11}$/;

/** Braces balance (escaped ones aside) and every \begin{x} has its \end{x}. */
export function latexOk(latex: string): boolean {
  if (latex.trim() === '' || latex.length > LATEX_MAX || /\p{Cc}/u.test(latex.replace(/[\n\t]/g, ''))) return false;
  let depth = 0;
  for (let i = 0; i < latex.length; i++) {
    const ch = latex[i];
    if (ch === '\\') i++;
    else if (ch === '{') depth++;
    else if (ch === '}' && --depth < 0) return false;
  }
  if (depth !== 0) return false;
  const envs: string[] = [];
  for (const m of latex.matchAll(/\\(begin|end)\{([^}]*)\}/g)) {
    if (m[1] === 'begin') envs.push(m[2]!);
    else if (envs.pop() !== m[2]) return false;
  }
  return envs.length === 0;
}

const view = (t: MathTemplate) => ({ id: t.id, name: t.name, shortcut: t.shortcut, latex: t.latex });
const no = (reason: string) => ({ ok: false, reason, template: null });

export function mathRoot(): Root {
  return {
    myMathTemplates(_args, ctx) {
      const viewer = viewerOf(ctx);
      return [...ctx.world.mathTemplates.values()].filter((t) => t.accountId === viewer.id).map(view);
    },

    saveMathTemplate({ input }, ctx) {
      const viewer = viewerOf(ctx);
      const i = input as { id?: string | null; name: string; latex: string; shortcut?: string | null };
      const mine = [...ctx.world.mathTemplates.values()].filter((t) => t.accountId === viewer.id);
      const existing = i.id ? mine.find((t) => t.id === i.id) : undefined;
      if (i.id && !existing) throw refusal('NOT_FOUND', 'Không có mẫu công thức này');
      const name = i.name.trim();
      if (name === '') return no('NAME_EMPTY');
      if (name.length > NAME_MAX) throw refusal('BAD_REQUEST', `Tên mẫu dài quá ${NAME_MAX} ký tự`);
      if (!latexOk(i.latex)) return no('LATEX_BAD');
      const shortcut = i.shortcut?.trim().toLowerCase() || null;
      if (shortcut !== null && !SHORTCUT_RE.test(shortcut)) return no('SHORTCUT_BAD');
      if (shortcut !== null && mine.some((t) => t.shortcut === shortcut && t !== existing)) return no('SHORTCUT_TAKEN');
      if (!existing && mine.length >= TEMPLATES_MAX) return no('TOO_MANY');
      const t: MathTemplate = existing ?? { id: `mt-${randomId(9)}`, accountId: viewer.id, name, shortcut, latex: i.latex };
      Object.assign(t, { name, shortcut, latex: i.latex });
      ctx.world.mathTemplates.set(t.id, t);
      return { ok: true, reason: null, template: view(t) };
    },

    deleteMathTemplate({ id }, ctx) {
      const viewer = viewerOf(ctx);
      const t = ctx.world.mathTemplates.get(String(id));
      if (!t || t.accountId !== viewer.id) return false;
      ctx.world.mathTemplates.delete(t.id);
      return true;
    },
  };
}
