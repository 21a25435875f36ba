// Loads board_render.wasm (no imports) and copies arrays into its memory.

let instance = null;

/** Instantiates the module once: from a URL, a Response, bytes or a compiled module. */
export async function init(source) {
  if (instance) return instance;
  let mod;
  if (source instanceof WebAssembly.Module) mod = source;
  else if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) mod = await WebAssembly.compile(source);
  else {
    const res = source instanceof Response ? source : await fetch(source);
    if (!res.ok) throw new Error(`board-render: ${res.status} for ${res.url}`);
    mod = await WebAssembly.compile(await res.arrayBuffer());
  }
  const inst = await WebAssembly.instantiate(mod, {});
  inst.exports._initialize();
  instance = inst;
  return inst;
}

export function exportsOf() {
  if (!instance) throw new Error('board-render: the module is not loaded (call init first)');
  return instance.exports;
}

/**
 * Scratch buffers in the module's memory, one per argument slot, grown as
 * needed and kept: every call of the renderer copies into them.
 */
export class Scratch {
  constructor(x) {
    this.x = x;
    this.slots = [];
  }

  /** The address of a copy of the typed array (0 for none or an empty one). */
  put(slot, arr) {
    if (!arr || arr.length === 0) return 0;
    const bytes = arr.byteLength;
    let s = this.slots[slot];
    if (!s || s.size < bytes) {
      if (s) this.x.br_free(s.ptr);
      const size = Math.max(bytes, 1024, s ? 2 * s.size : 0);
      s = this.slots[slot] = { ptr: this.x.br_alloc(size), size };
    }
    new Uint8Array(this.x.memory.buffer, s.ptr, bytes).set(new Uint8Array(arr.buffer, arr.byteOffset, bytes));
    return s.ptr;
  }

  free() {
    for (const s of this.slots) if (s) this.x.br_free(s.ptr);
    this.slots = [];
  }
}
