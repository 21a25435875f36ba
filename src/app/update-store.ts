// The update store: what the banner shows, moved only by the native update
// service's answers and progress events. It never makes up progress.

import { create, type StoreApi, type UseBoundStore } from 'zustand';
import {
  checkResultOf,
  installResultOf,
  type UpdateErrorCode,
  type UpdateProgress,
} from './update-answers';

export type UpdateView = 'hidden' | 'available' | 'downloading' | 'installing' | 'error' | 'done';

/** Non-forced offers postponed for this run: survives a page reload, not a restart. */
export const LATER_KEY = 'moravine.edu.updateLater';

/**
 * The native side restarts within a second of a successful install. If the
 * page is still here long after, the restart did not happen: show the error
 * with its retry, or every later check would be skipped as "busy".
 */
export const RESTART_WAIT_MS = 60_000;

export interface UpdateFields {
  view: UpdateView;
  version: string | null;
  forced: boolean;
  downloaded: number;
  total: number | null;
  code: UpdateErrorCode | null;
}

export interface UpdateState extends UpdateFields {
  check(): Promise<void>;
  install(): Promise<void>;
  later(): void;
  applyProgress(p: UpdateProgress): void;
}

export interface UpdateStoreDeps {
  updateCheck(): Promise<unknown>;
  updateInstall(): Promise<unknown>;
  /** Session storage; any call may throw. */
  storage: { getItem(key: string): string | null; setItem(key: string, value: string): void };
  restartWaitMs?: number;
  console?: Pick<Console, 'warn' | 'error'>;
}

export type UpdateStore = UseBoundStore<StoreApi<UpdateState>>;

export const INITIAL_UPDATE: UpdateFields = {
  view: 'hidden',
  version: null,
  forced: false,
  downloaded: 0,
  total: null,
  code: null,
};

/** While busy, checks and installs do nothing. */
export function isBusy(view: UpdateView): boolean {
  return view === 'downloading' || view === 'installing' || view === 'done';
}

export function createUpdateStore(deps: UpdateStoreDeps): UpdateStore {
  const log = deps.console ?? console;
  const restartWaitMs = deps.restartWaitMs ?? RESTART_WAIT_MS;

  function postponed(): boolean {
    try {
      return deps.storage.getItem(LATER_KEY) === '1';
    } catch {
      return false;
    }
  }

  const store = create<UpdateState>()((set, get) => ({
    ...INITIAL_UPDATE,

    async check() {
      if (isBusy(get().view)) return;
      let answer: unknown;
      try {
        answer = await deps.updateCheck();
      } catch (e) {
        log.error('[update] update_check hỏng ở tầng IPC', e);
        return;
      }
      const now = get();
      if (isBusy(now.view)) return;
      const result = checkResultOf(answer);
      if (!result) {
        log.warn('[update] update_check trả lời lạ', answer);
        return;
      }
      switch (result.status) {
        case 'UPDATE_AVAILABLE': {
          const forced = result.forceUpdate;
          if (!forced && postponed()) return;
          if (now.view === 'hidden' || now.version !== result.version) {
            set({ view: 'available', version: result.version, forced, downloaded: 0, total: null, code: null });
          } else if (now.forced !== forced) {
            // Same release, for example showing its error: keep the error and its retry.
            set({ forced });
          }
          return;
        }
        case 'NO_UPDATE':
        case 'DISABLED':
          set({ view: 'hidden', version: null, code: null });
          return;
        case 'ERROR':
          log.warn('[update] kiểm cập nhật hỏng', result.code);
          return;
      }
    },

    async install() {
      if (isBusy(get().view)) return;
      set({ view: 'downloading', downloaded: 0, total: null, code: null });
      let answer: unknown;
      try {
        answer = await deps.updateInstall();
      } catch (e) {
        log.error('[update] update_install hỏng ở tầng IPC', e);
        set({ view: 'error', code: 'INSTALL_FAILED' });
        return;
      }
      const result = installResultOf(answer);
      if (!result) {
        log.warn('[update] update_install trả lời lạ', answer);
        set({ view: 'error', code: 'INSTALL_FAILED' });
        return;
      }
      switch (result.status) {
        case 'UPDATE_BLOCKED_IN_ROOM':
          set({ view: 'available', code: null });
          return;
        case 'ERROR':
          set({ view: 'error', code: result.code });
          return;
        case 'INSTALLED':
          set({ view: 'done', version: result.version || get().version });
          return;
        case 'ALREADY_INSTALLING':
          // The other attempt's progress arrives as events.
          return;
        case 'NO_UPDATE':
        case 'DISABLED':
          set({ view: 'hidden', version: null });
          return;
      }
    },

    later() {
      if (get().forced) return;
      try {
        deps.storage.setItem(LATER_KEY, '1');
      } catch {
        // Postponed for what is on screen only; the next check offers it again.
      }
      set({ view: 'hidden', code: null });
    },

    applyProgress(p) {
      const version = p.version ?? get().version;
      switch (p.phase) {
        case 'downloading':
          set({ view: 'downloading', version, downloaded: p.downloaded, total: p.total });
          return;
        case 'installing':
          set({ view: 'installing', version });
          return;
        case 'success':
          set({ view: 'done', version });
          return;
        case 'error':
          set({ view: 'error', version, code: p.code ?? 'INSTALL_FAILED' });
          return;
        case 'blocked':
          set({ view: 'available', version, code: null });
          return;
        case 'checking':
          return;
      }
    },
  }));

  // One watch over "done" however it was reached (answer or event).
  let restartTimer: ReturnType<typeof setTimeout> | undefined;
  store.subscribe((state) => {
    if (state.view === 'done' && restartTimer === undefined) {
      restartTimer = setTimeout(() => {
        restartTimer = undefined;
        if (store.getState().view !== 'done') return;
        log.warn('[update] ứng dụng chưa tự mở lại sau khi cài', store.getState().version);
        store.setState({ view: 'error', code: 'INSTALL_FAILED' });
      }, restartWaitMs);
    } else if (state.view !== 'done' && restartTimer !== undefined) {
      clearTimeout(restartTimer);
      restartTimer = undefined;
    }
  });

  return store;
}
