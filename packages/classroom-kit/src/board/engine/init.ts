// What a board engine starts from: the board as read over GraphQL, before
// any sync frame arrived.

import type { Background } from '../model/background';
import type { Perm } from '../model/types';

export interface InitPageLink {
  boardId: string;
  pageId: string;
  sourceIdx: number;
  thumb: string | null;
}

export interface InitPage {
  id: string;
  idx: number;
  deleted: boolean;
  thumbnailUrl: string | null;
  assigned: boolean;
  title: string | null;
  backgroundUrl: string | null;
  /** The asset behind backgroundUrl, when the board read names it: later loads ask for a fresh URL. */
  backgroundAssetId?: string | null;
  background: Background;
  broadcastId: string | null;
  dueAtMs: number | null;
  doneAtMs: number | null;
  doneLate: boolean;
  /** The teacher took the assignment back; absent = no. */
  withdrawn?: boolean;
  sourceIdx: number | null;
  shareId: string | null;
  link: InitPageLink | null;
}

export interface BoardInit {
  id: string;
  pages: InitPage[];
  /** The server's clock when it answered, in ms; absent when unreadable. */
  serverNow?: number;
  currentPageId: string | null;
  perm: Perm;
  closed: boolean;
}
