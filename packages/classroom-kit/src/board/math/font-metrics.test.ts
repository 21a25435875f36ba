// The engine's font tables are generated from the font files the front end
// ships; a changed font without regenerated tables fails here.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { MATH_FACES } from './fonts';

const root = fileURLToPath(new URL('../../../../../', import.meta.url));
const generated = readFileSync(`${root}packages/board-math/src/font_metrics.cpp`, 'utf8');
const listed = [...generated.matchAll(/^\/\/ font (\S+) sha256 ([0-9a-f]{64})$/gm)].map((m) => ({ file: m[1]!, sha: m[2]! }));

describe('font metrics', () => {
  it('lists the regular and bold Nunito faces, both styles, and the math face', () => {
    expect(listed.length).toBe(13);
    expect(listed.some((f) => f.file.endsWith('vantor-math.woff2'))).toBe(true);
    for (const w of ['400', '800']) for (const s of ['normal', 'italic']) expect(listed.some((f) => f.file.includes(`-${w}-${s}`))).toBe(true);
  });

  it.each(listed.map((f) => [f.file, f.sha]))('%s matches the generated tables', (file, sha) => {
    expect(createHash('sha256').update(readFileSync(`${root}${file}`)).digest('hex')).toBe(sha);
  });

  it('registers with the page only faces the tables were made from', () => {
    const sources = MATH_FACES.map((f) => f.url.split('?')[0]!.split('/').pop()!);
    for (const name of sources) expect(listed.some((f) => f.file.endsWith(name))).toBe(true);
  });
});
