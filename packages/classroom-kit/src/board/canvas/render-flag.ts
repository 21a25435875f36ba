// The board's render switch: `?boardRender=2d|gpu` in the address, kept in
// local storage as `moravine.boardRender`.

export const RENDER_FLAG_KEY = 'moravine.boardRender';

export function renderFlag(): string | null {
  try {
    const q = new URLSearchParams(globalThis.location?.search ?? '').get('boardRender');
    if (q === '2d' || q === 'gpu') {
      globalThis.localStorage?.setItem(RENDER_FLAG_KEY, q);
      return q;
    }
    return globalThis.localStorage?.getItem(RENDER_FLAG_KEY) ?? null;
  } catch {
    return null;
  }
}
