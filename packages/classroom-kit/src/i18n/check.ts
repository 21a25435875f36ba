// Checks over text tables, run by the test suite so a bad table never ships.

export type FlatTable = Readonly<Record<string, string>>;

const PLURAL = /_(one|other)$/;
const VARIANT = /_(g12|g612|kid|student|teacher)$/;

/** The names of the `{{variables}}` a text interpolates, sorted, without repeats. */
export function variablesOf(text: string): string[] {
  const names = new Set<string>();
  for (const m of text.matchAll(/\{\{\s*([^\s},]+)[^}]*\}\}/g)) names.add(m[1]!);
  return [...names].sort();
}

/** Problems inside one table: empty texts, plural halves, variants without their plain key. */
export function checkTable(name: string, table: FlatTable): string[] {
  const problems: string[] = [];
  const has = (key: string) => key in table || `${key}_one` in table || `${key}_other` in table;
  for (const [key, text] of Object.entries(table)) {
    if (typeof text !== 'string' || text.trim() === '') problems.push(`${name}: ${key} is empty`);
    const plural = PLURAL.exec(key);
    if (plural) {
      const other = key.replace(PLURAL, plural[1] === 'one' ? '_other' : '_one');
      if (!(other in table)) problems.push(`${name}: ${key} has no ${other}`);
    }
    const bare = key.replace(PLURAL, '');
    if (VARIANT.test(bare)) {
      const base = bare.replace(VARIANT, '');
      if (!has(base)) problems.push(`${name}: ${key} has no plain key ${base}`);
    }
  }
  return problems;
}

/** Problems between the two languages of one table: key sets and variables. */
export function checkPair(name: string, reference: FlatTable, other: FlatTable, otherName: string): string[] {
  const problems: string[] = [];
  for (const key of Object.keys(reference)) {
    if (!(key in other)) {
      problems.push(`${name}: ${key} missing in ${otherName}`);
      continue;
    }
    const a = variablesOf(reference[key]!).join(', ');
    const b = variablesOf(other[key]!).join(', ');
    if (a !== b) problems.push(`${name}: ${key} interpolates {${a}} but ${otherName} {${b}}`);
  }
  for (const key of Object.keys(other)) {
    if (!(key in reference)) problems.push(`${name}: ${key} only in ${otherName}`);
  }
  return problems;
}

/** Flattens a nested table to dotted keys (the app table nests by screen); lists become indexed keys. */
export function flatten(tree: unknown, prefix = ''): Record<string, string> {
  const out: Record<string, string> = {};
  if (typeof tree === 'string') {
    out[prefix] = tree;
    return out;
  }
  if (typeof tree === 'object' && tree !== null) {
    for (const [key, value] of Object.entries(tree)) Object.assign(out, flatten(value, prefix ? `${prefix}.${key}` : key));
    return out;
  }
  out[prefix] = '';
  return out;
}
