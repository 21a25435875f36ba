// The page's update store and schedule over the shell bridge. Outside the
// desktop shell nothing is scheduled and the store stays hidden.

import { listen } from '../lib/ipc';
import { UPDATE_PROGRESS_EVENT, inShell, updateCheck, updateInstall, updateSetInRoom } from '../lib/shell';
import { createUpdateSchedule } from './update-schedule';
import { createUpdateStore } from './update-store';

export type { UpdateCheckResult, UpdateErrorCode, UpdateInstallResult, UpdatePhase, UpdateProgress } from './update-answers';
export type { UpdateFields, UpdateState, UpdateStore, UpdateView } from './update-store';
export { LATER_KEY, RESTART_WAIT_MS, isBusy } from './update-store';
export { CHECK_EVERY_MS, FIRST_CHECK_MS } from './update-schedule';

/** Device check, lobby and class screens: every path with a segment "lop" followed by a slash. */
export function isRoomPath(path: string): boolean {
  return /(?:^|\/)lop\//.test(path);
}

// Reached on use: session storage itself may throw when it is disabled.
const pageSession = {
  getItem: (key: string) => globalThis.sessionStorage.getItem(key),
  setItem: (key: string, value: string) => globalThis.sessionStorage.setItem(key, value),
};

export const useUpdate = createUpdateStore({ updateCheck, updateInstall, storage: pageSession });

export const startUpdateSchedule = createUpdateSchedule({
  inShell,
  check: () => useUpdate.getState().check(),
  applyProgress: (p) => useUpdate.getState().applyProgress(p),
  listenProgress: (callback) => listen(UPDATE_PROGRESS_EVENT, callback),
});

/** Tells the native side whether the student is in a room, so it refuses installs there. */
export function reportInRoom(inRoom: boolean): void {
  if (!inShell) return;
  updateSetInRoom(inRoom).catch((e: unknown) => console.warn('[update] update_set_in_room hỏng', e));
}
