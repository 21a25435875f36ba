// The exports of the formula module's contract; the module must have
// exactly these and import nothing.
import { runWasmCheck, isScript } from '../../scripts/check-wasm-module.mjs';

export const MATH_EXPORTS = ['memory', 'math_abi_version', 'math_selftest', 'math_alloc', 'math_free', 'math_out_ptr', 'math_call'];

// Run as a script by build-wasm.sh; imported for the list alone.
if (isScript(import.meta.url)) runWasmCheck('board-math', MATH_EXPORTS);
