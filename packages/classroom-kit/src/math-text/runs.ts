// Texts that mix words and formulas, as runs: built again from their source
// on every change, so a run's key comes from what it holds.

export interface RichRun {
  text?: string | null;
  /** LaTeX: the run is a formula. */
  math?: string | null;
}

/** Something to show: a formula, or text that is not blank. */
export const runsHaveContent = (runs: readonly RichRun[]): boolean => runs.some((r) => !!r.math || !!(r.text ?? '').trim());

/** One key per run; equal runs are told apart by how many came before. */
export function runKeys(runs: readonly RichRun[]): string[] {
  const seen = new Map<string, number>();
  return runs.map((r) => {
    const base = r.math ? `m:${r.math}` : `t:${r.text ?? ''}`;
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    return `${base}#${n}`;
  });
}

/**
 * A flat string with formulas between dollar signs: "Tính $\frac{1}{2}$".
 * A blank formula stays the text "$$"; an unmatched last "$" stays text with
 * what follows it.
 */
export function dollarRuns(source: string): RichRun[] {
  const parts = source.split('$');
  const out: RichRun[] = [];
  const addText = (text: string) => {
    if (!text) return;
    const last = out[out.length - 1];
    if (last && !last.math) last.text = (last.text ?? '') + text;
    else out.push({ text });
  };
  parts.forEach((part, i) => {
    if (i % 2 === 0) addText(part);
    else if (i === parts.length - 1) addText(`$${part}`);
    else if (!part.trim()) addText('$$');
    else out.push({ math: part });
  });
  return out;
}
