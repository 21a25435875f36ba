// Fails when the module imports anything or its exports differ from the
// list the renderer binding calls: it is instantiated with no imports.
import { readFileSync } from 'node:fs';

export const EXPORTS = [
  'memory', '_initialize', 'renderer_abi', 'br_alloc', 'br_free', 'br_heap_live', 'br_heap_peak', 'br_new', 'br_drop',
  'br_put', 'br_put_image', 'br_remove', 'br_clear', 'br_set_order', 'br_set_skip', 'br_set_xf', 'br_begin_live',
  'br_put_live', 'br_end_live', 'br_dirty', 'br_mark_static', 'br_static_pass', 'br_live_pass', 'br_compact_idle',
  'br_last_draws', 'br_mesh_builds',
];

const file = process.argv[2];
const mod = new WebAssembly.Module(readFileSync(file));
const imports = WebAssembly.Module.imports(mod);
const names = new Set(WebAssembly.Module.exports(mod).map((e) => e.name));
const missing = EXPORTS.filter((e) => !names.has(e));
const extra = [...names].filter((e) => !EXPORTS.includes(e));
let ok = true;
if (imports.length > 0) {
  console.error(`board-render: ${file} imports ${imports.map((i) => `${i.module}.${i.name}`).join(', ')}`);
  ok = false;
}
if (missing.length > 0) {
  console.error(`board-render: ${file} lacks the exports ${missing.join(', ')}`);
  ok = false;
}
if (extra.length > 0) {
  console.error(`board-render: ${file} has unexpected exports ${extra.join(', ')}`);
  ok = false;
}
process.exit(ok ? 0 : 1);
