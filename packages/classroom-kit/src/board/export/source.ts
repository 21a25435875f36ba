// What the page export reads from a board engine: its public page and
// image queries. The engine fits this as it is; `imageKnown`, when the
// engine offers it, tells a failed load from one still running, so a wait
// ends as soon as every image has had its first answer.

import type { PageState } from '../model/types';

export type PageLoad = 'idle' | 'loading' | 'ready' | 'error';

export interface ExportSource {
  getState(): { viewPageId: string };
  page(id: string): PageState | null;
  pageInfo(id: string): { load: PageLoad } | null;
  loadPage(id: string): Promise<void>;
  /** The image, the missing-image tile, or null while it loads or after a failed load (a load starts). */
  imageLookup(key: string): unknown;
  /** Whether a key has an answer: loaded, failed or the tile. */
  imageKnown?(key: string): boolean;
  isDisposed(): boolean;
}
