// Deep merge that never overwrites: what a table adds to texts already registered.

export type TextTree = { readonly [key: string]: unknown };

function isTree(v: unknown): v is TextTree {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/**
 * The part of `from` that `into` lacks, nested the same way, or null when
 * `into` already has everything. A value `into` holds is never replaced, even
 * by one of another shape; lists count as single values.
 */
export function missingEntries(into: TextTree | undefined, from: TextTree): TextTree | null {
  const out: Record<string, unknown> = {};
  let any = false;
  for (const [key, value] of Object.entries(from)) {
    const have = into?.[key];
    if (have === undefined) {
      out[key] = value;
      any = true;
    } else if (isTree(have) && isTree(value)) {
      const sub = missingEntries(have, value);
      if (sub) {
        out[key] = sub;
        any = true;
      }
    }
  }
  return any ? out : null;
}
