// Fails when the module imports anything or lacks one of its exports: it is
// instantiated with an empty import object.
import { readFileSync } from 'node:fs';

const EXPORTS = ['memory', '_initialize', 'bc_alloc', 'bc_free', 'bc_out_ptr', 'bc_core_new', 'bc_core_drop', 'bc_call', 'bc_outline'];

const file = process.argv[2];
const mod = new WebAssembly.Module(readFileSync(file));
const imports = WebAssembly.Module.imports(mod);
const names = new Set(WebAssembly.Module.exports(mod).map((e) => e.name));
const missing = EXPORTS.filter((e) => !names.has(e));
const extra = [...names].filter((e) => !EXPORTS.includes(e));
let ok = true;
if (imports.length > 0) {
  console.error(`board-core: ${file} imports ${imports.map((i) => `${i.module}.${i.name}`).join(', ')}`);
  ok = false;
}
if (missing.length > 0) {
  console.error(`board-core: ${file} lacks the exports ${missing.join(', ')}`);
  ok = false;
}
if (extra.length > 0) {
  console.error(`board-core: ${file} has unexpected exports ${extra.join(', ')}`);
  ok = false;
}
process.exit(ok ? 0 : 1);
