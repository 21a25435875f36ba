// Claims of a subject between tabs of this browser: before each entry attempt
// a page posts its claim; a page sees whether a newer tab claimed the same
// subject (then it yields) or whether another tab joined lately. Nothing goes
// to the network.

export const OTHER_TAB_CHANNEL = 'moravine-classroom-join';
export const OTHER_TAB_RECENT_MS = 60_000;

export interface TabClaim {
  key: string;
  tab: string;
  at: number;
}

interface ChannelLike {
  postMessage(m: unknown): void;
  addEventListener(type: 'message', fn: (e: { data: unknown }) => void): void;
  removeEventListener(type: 'message', fn: (e: { data: unknown }) => void): void;
  close?(): void;
}

export interface OtherTabs {
  readonly tab: string;
  announceJoin(key: string): TabClaim;
  newerTabClaimed(key: string, own: TabClaim): boolean;
  otherTabJoined(key: string): boolean;
  /** Listens while the returned stop is not called. */
  watchOtherTabs(): () => void;
}

function randomTab(): string {
  const c = globalThis.crypto;
  if (c?.randomUUID) return c.randomUUID();
  return Math.random().toString(36).slice(2) + Date.now().toString(36);
}

export function createOtherTabs(
  openChannel: () => ChannelLike | null = () => (typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel(OTHER_TAB_CHANNEL)),
  now: () => number = Date.now,
  tab: string = randomTab(),
): OtherTabs {
  const claims = new Map<string, TabClaim[]>();
  let channel: ChannelLike | null = null;
  let watchers = 0;

  const ensure = () => {
    try {
      channel ??= openChannel();
    } catch {
      channel = null;
    }
    return channel;
  };

  const onMessage = (e: { data: unknown }) => {
    const d = e.data as Partial<TabClaim> | null;
    if (!d || typeof d.key !== 'string' || typeof d.tab !== 'string' || d.tab === tab) return;
    const claim = { key: d.key, tab: d.tab, at: typeof d.at === 'number' && Number.isFinite(d.at) ? d.at : now() };
    const list = (claims.get(claim.key) ?? []).filter((c) => c.tab !== claim.tab);
    claims.set(claim.key, [...list, claim]);
  };

  return {
    tab,
    announceJoin(key) {
      const claim = { key, tab, at: now() };
      try {
        ensure()?.postMessage(claim);
      } catch {
        // Alone, then.
      }
      return claim;
    },
    newerTabClaimed(key, own) {
      return (claims.get(key) ?? []).some((c) => c.at > own.at || (c.at === own.at && c.tab > own.tab));
    },
    otherTabJoined(key) {
      const t = now();
      return (claims.get(key) ?? []).some((c) => t - c.at <= OTHER_TAB_RECENT_MS);
    },
    watchOtherTabs() {
      const ch = ensure();
      if (!ch) return () => {};
      if (watchers++ === 0) ch.addEventListener('message', onMessage);
      let stopped = false;
      return () => {
        if (stopped) return;
        stopped = true;
        if (--watchers === 0) ch.removeEventListener('message', onMessage);
      };
    },
  };
}

const tabs = createOtherTabs();
export const announceJoin = (key: string) => tabs.announceJoin(key);
export const newerTabClaimed = (key: string, own: TabClaim) => tabs.newerTabClaimed(key, own);
export const otherTabJoined = (key: string) => tabs.otherTabJoined(key);
export const watchOtherTabs = () => tabs.watchOtherTabs();
