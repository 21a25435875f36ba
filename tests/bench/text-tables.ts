// Size of the text tables as they travel in the front end: each table as
// compact JSON (what the minified bundle holds, give or take key quotes),
// raw and brotli-compressed at the highest quality.
// Run: npx tsx tests/bench/text-tables.ts

import { brotliCompressSync, constants } from 'node:zlib';
import { flatten } from '@moravine/classroom-kit/i18n/check';
import { kitTables, type KitNamespace } from '@moravine/classroom-kit/i18n/tables';
import { vi } from '../../src/i18n/vi';

const tables: [string, unknown][] = [['app vi', vi]];
for (const lang of ['vi', 'en'] as const) {
  for (const ns of ['room', 'records', 'review'] as KitNamespace[]) tables.push([`${ns} ${lang}`, kitTables[lang][ns]]);
}

const brotli = (s: string) =>
  brotliCompressSync(Buffer.from(s), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

let raw = 0;
let all = '';
console.log('table         texts    bytes   brotli');
for (const [name, table] of tables) {
  const json = JSON.stringify(table);
  raw += Buffer.byteLength(json);
  all += json;
  const keys = Object.keys(flatten(table)).length;
  console.log(`${name.padEnd(12)} ${String(keys).padStart(6)} ${String(Buffer.byteLength(json)).padStart(8)} ${String(brotli(json)).padStart(8)}`);
}
console.log(`${'all together'.padEnd(12)} ${''.padStart(6)} ${String(raw).padStart(8)} ${String(brotli(all)).padStart(8)}`);
