// The page's one update schedule, reference counted: a banner mounted and
// unmounted again and again (strict mode, route changes) keeps one pair of
// timers and one progress listener.

import { progressOf, type UpdateProgress } from './update-answers';

export const FIRST_CHECK_MS = 10_000;
export const CHECK_EVERY_MS = 600_000;

type Unlisten = () => void;

export interface UpdateScheduleDeps {
  inShell: boolean;
  check(): unknown;
  applyProgress(p: UpdateProgress): void;
  /** Resolves once the native side has the listener. */
  listenProgress(callback: (payload: unknown) => void): Promise<Unlisten>;
  console?: Pick<Console, 'warn' | 'error'>;
}

export type StartSchedule = () => () => void;

const nothing = (): void => {};

export function createUpdateSchedule(deps: UpdateScheduleDeps): StartSchedule {
  const log = deps.console ?? console;
  let refs = 0;
  let stop: (() => void) | null = null;

  function begin(): () => void {
    let released = false;
    let unlisten: Unlisten | null = null;
    deps
      .listenProgress((payload) => {
        if (released) return;
        const p = progressOf(payload);
        if (p) deps.applyProgress(p);
      })
      .then(
        (off) => {
          if (released) off();
          else unlisten = off;
        },
        (e: unknown) => log.warn('[update] không nghe được tiến độ updater', e),
      );
    const check = () => void deps.check();
    // Both start now, so checks come at 10 s, 10 min, 20 min, …
    const first = setTimeout(check, FIRST_CHECK_MS);
    const every = setInterval(check, CHECK_EVERY_MS);
    return () => {
      released = true;
      clearTimeout(first);
      clearInterval(every);
      unlisten?.();
      unlisten = null;
    };
  }

  return function startUpdateSchedule() {
    if (!deps.inShell) return nothing;
    refs += 1;
    if (refs === 1) stop = begin();
    let released = false;
    return () => {
      if (released) return;
      released = true;
      refs -= 1;
      if (refs === 0) {
        stop?.();
        stop = null;
      }
    };
  };
}
