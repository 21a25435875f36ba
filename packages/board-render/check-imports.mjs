// The exports the renderer binding calls; the module must have exactly
// these and import nothing.
import { runWasmCheck, isScript } from '../../scripts/check-wasm-module.mjs';

export const EXPORTS = [
  'memory', '_initialize', 'renderer_abi', 'br_alloc', 'br_free', 'br_heap_live', 'br_heap_peak', 'br_new', 'br_drop',
  'br_put', 'br_put_image', 'br_remove', 'br_clear', 'br_set_order', 'br_set_skip', 'br_set_xf', 'br_begin_live',
  'br_put_live', 'br_end_live', 'br_dirty', 'br_mark_static', 'br_static_pass', 'br_live_pass', 'br_compact_idle',
  'br_last_draws', 'br_mesh_builds',
];

// Run as a script by build-wasm.sh; imported for the list alone.
if (isScript(import.meta.url)) runWasmCheck('board-render', EXPORTS);
