// Refuses a WebAssembly module that imports anything (it is instantiated
// with an empty import object) or whose exports differ from the list its
// binding calls. Each package's check-imports.mjs names its own list.
import { readFileSync, realpathSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export function checkWasmModule(label, file, expected) {
  const mod = new WebAssembly.Module(readFileSync(file));
  const imports = WebAssembly.Module.imports(mod);
  const names = new Set(WebAssembly.Module.exports(mod).map((e) => e.name));
  const missing = expected.filter((e) => !names.has(e));
  const extra = [...names].filter((e) => !expected.includes(e));
  let ok = true;
  if (imports.length > 0) {
    console.error(`${label}: ${file} imports ${imports.map((i) => `${i.module}.${i.name}`).join(', ')}`);
    ok = false;
  }
  if (missing.length > 0) {
    console.error(`${label}: ${file} lacks the exports ${missing.join(', ')}`);
    ok = false;
  }
  if (extra.length > 0) {
    console.error(`${label}: ${file} has unexpected exports ${extra.join(', ')}`);
    ok = false;
  }
  return ok;
}

// `node check-imports.mjs <module.wasm>`: exits non-zero when the check fails.
export function runWasmCheck(label, expected) {
  const file = process.argv[2];
  if (!file) {
    console.error(`${label}: usage: check-imports.mjs <module.wasm>`);
    process.exit(2);
  }
  process.exit(checkWasmModule(label, file, expected) ? 0 : 1);
}

// Whether the module at `url` is the script node was started with.
export function isScript(url) {
  try {
    return realpathSync(process.argv[1]) === realpathSync(fileURLToPath(url));
  } catch {
    return false;
  }
}
