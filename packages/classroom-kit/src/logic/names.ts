// The short form of a person's name for a box too narrow for it: family
// name, an ellipsis, given name ("Nguyễn … An"). Trailing initials such as
// "B." stay with the given name; a parenthesised part is not a name.

const INITIAL = /^\p{L}\.$/u;

export function shortName(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  const plain = words.join(' ').replace(/\([^)]*\)/g, ' ').trim().split(/\s+/).filter(Boolean);
  const call = plain.length ? plain : words;
  let end = call.length;
  while (end > 1 && INITIAL.test(call[end - 1] ?? '')) end--;
  const tail = call.slice(Math.max(0, end - 1)).join(' ');
  const head = call.slice(0, Math.max(0, end - 1));
  if (head.length < 2) return call.join(' ');
  return `${head[0]} … ${tail}`;
}
