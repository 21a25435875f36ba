// Fails when the module imports anything, or when its exports are not
// exactly the contract's: it is instantiated with an empty import object.
import { readFileSync } from 'node:fs';

export const MATH_EXPORTS = ['memory', 'math_abi_version', 'math_selftest', 'math_alloc', 'math_free', 'math_out_ptr', 'math_call'];

const file = process.argv[2];
if (file) {
  const mod = new WebAssembly.Module(readFileSync(file));
  const imports = WebAssembly.Module.imports(mod);
  const names = WebAssembly.Module.exports(mod).map((e) => e.name);
  const missing = MATH_EXPORTS.filter((e) => !names.includes(e));
  const extra = names.filter((e) => !MATH_EXPORTS.includes(e));
  let ok = true;
  if (imports.length > 0) {
    console.error(`board-math: ${file} imports ${imports.map((i) => `${i.module}.${i.name}`).join(', ')}`);
    ok = false;
  }
  if (missing.length > 0) {
    console.error(`board-math: ${file} lacks the exports ${missing.join(', ')}`);
    ok = false;
  }
  if (extra.length > 0) {
    console.error(`board-math: ${file} has unexpected exports ${extra.join(', ')}`);
    ok = false;
  }
  process.exit(ok ? 0 : 1);
}
