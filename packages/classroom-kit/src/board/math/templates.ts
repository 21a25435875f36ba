// The student's own formula templates, kept by the application's backend.

import { useSyncExternalStore } from 'react';

export interface MathTemplate {
  id: string;
  name: string;
  shortcut: string | null;
  latex: string;
}

export type MathTemplateRefusal = 'NAME_EMPTY' | 'SHORTCUT_BAD' | 'SHORTCUT_TAKEN' | 'LATEX_BAD' | 'TOO_MANY' | 'FAIL';

export type SaveAnswer = { ok: true; template: MathTemplate } | { ok: false; reason: MathTemplateRefusal };

export interface MathTemplateInput {
  name: string;
  shortcut: string | null;
  latex: string;
}

export interface MathTemplateBackend {
  list(): Promise<MathTemplate[]>;
  save(input: MathTemplateInput): Promise<SaveAnswer>;
  /** true when removed. */
  remove(id: string): Promise<boolean>;
}

export const TEMPLATE_NAME_MAX = 60;
const SHORTCUT = /^[a-z][a-z0-9]{1,11}$/;

interface Snapshot {
  available: boolean;
  items: readonly MathTemplate[];
}

let backend: MathTemplateBackend | null = null;
let items: readonly MathTemplate[] = [];
let loaded = false;
let loading: Promise<void> | null = null;
// Answers for an earlier backend (account) are dropped.
let generation = 0;
let snapshot: Snapshot = { available: false, items };
const listeners = new Set<() => void>();

function publish(next: readonly MathTemplate[]): void {
  items = next;
  snapshot = { available: backend !== null, items };
  for (const l of [...listeners]) l();
}

/** Installs the application's backend, or removes it; the list starts empty again. */
export function setMathTemplateBackend(next: MathTemplateBackend | null): void {
  backend = next;
  generation += 1;
  loaded = false;
  loading = null;
  publish([]);
}

export const mathTemplateBackendFor = (): MathTemplateBackend | null => backend;

/** Loads the list once; a failure leaves it empty so that the next opening tries again. */
export function loadMathTemplates(): Promise<void> {
  if (!backend || loaded) return Promise.resolve();
  if (loading) return loading;
  const gen = generation;
  const b = backend;
  loading = b
    .list()
    .then(
      (list) => {
        if (gen !== generation) return;
        loaded = true;
        publish(list);
      },
      () => undefined,
    )
    .finally(() => {
      if (gen === generation) loading = null;
    });
  return loading;
}

export async function saveMathTemplate(input: MathTemplateInput): Promise<SaveAnswer> {
  const name = input.name.trim();
  const shortcut = input.shortcut === null || input.shortcut.trim() === '' ? null : input.shortcut.trim().toLowerCase();
  if (name === '') return { ok: false, reason: 'NAME_EMPTY' };
  if (shortcut !== null && !SHORTCUT.test(shortcut)) return { ok: false, reason: 'SHORTCUT_BAD' };
  if (shortcut !== null && items.some((t) => t.shortcut === shortcut)) return { ok: false, reason: 'SHORTCUT_TAKEN' };
  const b = backend;
  if (!b) return { ok: false, reason: 'FAIL' };
  const gen = generation;
  let answer: SaveAnswer;
  try {
    answer = await b.save({ name: [...name].slice(0, TEMPLATE_NAME_MAX).join(''), shortcut, latex: input.latex });
  } catch {
    return { ok: false, reason: 'FAIL' };
  }
  if (answer.ok && gen === generation) publish([answer.template, ...items.filter((t) => t.id !== answer.template.id)]);
  return answer;
}

/** Removes at once; the template comes back when the backend refuses or fails. */
export async function deleteMathTemplate(id: string): Promise<boolean> {
  const b = backend;
  const at = items.findIndex((t) => t.id === id);
  if (!b || at < 0) return false;
  const gone = items[at]!;
  const gen = generation;
  publish(items.filter((t) => t.id !== id));
  let ok = false;
  try {
    ok = await b.remove(id);
  } catch {
    ok = false;
  }
  if (!ok && gen === generation && !items.some((t) => t.id === id)) {
    const back = [...items];
    back.splice(Math.min(at, back.length), 0, gone);
    publish(back);
  }
  return ok;
}

export const mathTemplatesNow = (): readonly MathTemplate[] => items;

const subscribe = (l: () => void): (() => void) => {
  listeners.add(l);
  return () => listeners.delete(l);
};

export function useMathTemplates(): Snapshot {
  return useSyncExternalStore(subscribe, () => snapshot, () => snapshot);
}
