// Style sheets that take every colour from the design tokens: no colour of
// their own, and every token they name exists.
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const read = (rel: string) => readFileSync(fileURLToPath(new URL(rel, import.meta.url)), 'utf8');
const tokens = new Set([...read('../../../../src/styles/tokens.css').matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1]));

const SHEETS = ['../room/activities/activities.css', '../board/stage-ui/stage-ui.css', '../board/media-player/media-player.css', '../room/student-group/group-room.css', '../review/review.css'];

describe.each(SHEETS)('%s', (path) => {
  const sheet = read(path).replace(/\/\*[\s\S]*?\*\//g, '');

  it('writes no colour of its own', () => {
    const literal = sheet.match(/#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?)\(|(?<![\w-])(?:white|black|red|orange|yellow|gold)(?![\w-])/gi) ?? [];
    expect(literal).toEqual([]);
  });

  it('names only tokens that exist', () => {
    const used = [...new Set([...sheet.matchAll(/var\((--[\w-]+)/g)].map((m) => m[1]!))];
    expect(used.length).toBeGreaterThan(0);
    expect(used.filter((v) => !tokens.has(v))).toEqual([]);
  });
});

// Every sheet of the kit: a colour token never hides a literal colour behind
// it (a missing token would then draw an ad-hoc colour unnoticed), and every
// colour token it names is one of the design's.
const kitSheets = readdirSync(fileURLToPath(new URL('..', import.meta.url)), { recursive: true, encoding: 'utf8' }).filter((f) => f.endsWith('.css'));

describe('every sheet of the kit', () => {
  it.each(kitSheets)('%s', (rel) => {
    const sheet = read(`../${rel}`).replace(/\/\*[\s\S]*?\*\//g, '');
    const fallbacks = sheet.match(/var\(--[\w-]+,\s*(?:#|rgb|hsl)[^)]*\)/g) ?? [];
    const unknown = [...new Set([...sheet.matchAll(/var\((--color-[\w-]+)/g)].map((m) => m[1]!))].filter((v) => !tokens.has(v));
    expect({ fallbacks, unknown }).toEqual({ fallbacks: [], unknown: [] });
  });
});
