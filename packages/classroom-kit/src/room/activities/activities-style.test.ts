// The activities' sheet takes its colours from the design tokens: no colour
// of its own, and every token it names exists.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const read = (rel: string) => readFileSync(fileURLToPath(new URL(rel, import.meta.url)), 'utf8');
const sheet = read('./activities.css').replace(/\/\*[\s\S]*?\*\//g, '');
const tokens = new Set([...read('../../../../../src/styles/tokens.css').matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1]));

describe('the activities’ sheet', () => {
  it('writes no colour of its own', () => {
    const literal = sheet.match(/#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?)\(|\b(?:white|black|red|orange|yellow|gold)\b/gi) ?? [];
    expect(literal).toEqual([]);
  });

  it('names only tokens that exist', () => {
    const used = [...new Set([...sheet.matchAll(/var\((--[\w-]+)/g)].map((m) => m[1]!))];
    expect(used.length).toBeGreaterThan(0);
    expect(used.filter((v) => !tokens.has(v))).toEqual([]);
  });
});
