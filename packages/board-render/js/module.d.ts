// Types of the module loader.
export function init(source: string | URL | Response | ArrayBuffer | ArrayBufferView | WebAssembly.Module): Promise<WebAssembly.Instance>;
export function exportsOf(): WebAssembly.Exports & { memory: WebAssembly.Memory };
export class Scratch {
  constructor(x: WebAssembly.Exports);
  put(slot: number, arr: ArrayBufferView | null | undefined): number;
  free(): void;
}
