// The exports the board core's binding calls; the module must have exactly
// these and import nothing.
import { runWasmCheck, isScript } from '../../scripts/check-wasm-module.mjs';

export const EXPORTS = ['memory', '_initialize', 'bc_alloc', 'bc_free', 'bc_out_ptr', 'bc_core_new', 'bc_core_drop', 'bc_call', 'bc_outline'];

// Run as a script by build-wasm.sh; imported for the list alone.
if (isScript(import.meta.url)) runWasmCheck('board-core', EXPORTS);
