// The panel's state of one chat store (open, tab, thread, drafts) and the
// hooks screens use; the dock's Chat button reads the same state.
import { useMemo, useSyncExternalStore } from 'react';
import type { ChatStore } from './store';
import type { ChatSnapshot, ChatView } from './types';

export interface ChatPanelView extends ChatView {
  /** Drafts by target: "all" or a peer id; "edit:" keys hold the draft set aside while editing. */
  drafts: ReadonlyMap<string, string>;
}

export interface ChatOpenRequest {
  tab?: 'all' | 'dm';
  thread?: string | null;
}

export class ChatPanelState {
  private view: ChatPanelView = { open: false, tab: 'all', thread: null, drafts: new Map() };
  private listeners = new Set<() => void>();

  constructor(private readonly store: ChatStore) {}

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  getSnapshot = (): ChatPanelView => this.view;

  private set(next: Partial<ChatPanelView>): void {
    this.view = { ...this.view, ...next };
    this.store.setView({ open: this.view.open, tab: this.view.tab, thread: this.view.thread });
    for (const fn of [...this.listeners]) fn();
  }

  openChat = (req: ChatOpenRequest = {}): void => {
    this.set({ open: true, ...(req.tab ? { tab: req.tab } : {}), ...(req.thread !== undefined ? { thread: req.thread } : {}) });
  };

  close = (): void => this.set({ open: false });

  toggle = (): void => (this.view.open ? this.close() : this.openChat());

  setTab = (tab: 'all' | 'dm'): void => {
    // Picking the current tab again goes back from a thread to the list.
    this.set(tab === this.view.tab ? { thread: null } : { tab, thread: null });
  };

  setThread = (thread: string | null): void => this.set({ tab: 'dm', thread });

  setDraft = (key: string, text: string): void => {
    if ((this.view.drafts.get(key) ?? '') === text) return;
    const drafts = new Map(this.view.drafts);
    if (text) drafts.set(key, text);
    else drafts.delete(key);
    this.view = { ...this.view, drafts };
    for (const fn of [...this.listeners]) fn();
  };
}

const panels = new WeakMap<ChatStore, ChatPanelState>();

/** The one panel state of a store, kept across closing the panel. */
export function chatPanelOf(store: ChatStore): ChatPanelState {
  let p = panels.get(store);
  if (!p) {
    p = new ChatPanelState(store);
    panels.set(store, p);
  }
  return p;
}

export function useChatSnapshot(store: ChatStore): ChatSnapshot {
  return useSyncExternalStore(store.subscribe, store.getSnapshot);
}

export interface ChatPanelHandle {
  open: boolean;
  /** What the Chat button shows: the store's badge. */
  unread: number;
  openChat(req?: ChatOpenRequest): void;
  close(): void;
  toggle(): void;
}

/** What a dock needs of the chat: open or close the panel and the unread count. */
export function useChatPanel(store: ChatStore): ChatPanelHandle {
  const panel = chatPanelOf(store);
  const view = useSyncExternalStore(panel.subscribe, panel.getSnapshot);
  const snap = useChatSnapshot(store);
  return useMemo(
    () => ({ open: view.open, unread: store.badge(), openChat: panel.openChat, close: panel.close, toggle: panel.toggle }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [view.open, snap, panel, store],
  );
}
