// What the device check does with the entry it read, before any check: stay,
// go to the removed screen, or go home with a banner. A link student who is
// gone from the session also loses the link's sign-in scope, as in the lobby.

import type { ClassroomRoomEntryQuery } from '../../api';
import { errorReason } from '../../lib/errors';
import { nextText, schoolToday } from '../../lib/schedule';
import { endedBanner, noLessonBanner, notYetBanner, stepOfFailure, type Banner } from '../../app/entry-steps';
import { lobbyGoneBanner } from './lobby-banners';

type RoomEntry = NonNullable<ClassroomRoomEntryQuery['roomEntry']>;

export type CheckEntry = { go: 'stay' } | { go: 'removed' } | { go: 'home'; banner?: Banner; dropLink: boolean };

export type EntryRead = { error: unknown } | { entry: RoomEntry | null };

const stay: CheckEntry = { go: 'stay' };
const home = (banner?: Banner, dropLink = false): CheckEntry => ({ go: 'home', ...(banner ? { banner } : {}), dropLink });

/** `nextLine` fills "Buổi tiếp theo: {{when}}". */
export function checkEntryOf(read: EntryRead, link: boolean, now: number, nextLine: (when: string) => string): CheckEntry {
  if ('error' in read) {
    const reason = errorReason(read.error);
    if (reason === 'ROOM_FORBIDDEN') return home(lobbyGoneBanner(link), link);
    if (reason?.startsWith('LINK_') || reason === 'SCOPE_SESSION_MISMATCH') {
      const s = stepOfFailure(read.error);
      if (s.step === 'flash') return home(s.banner);
    }
    return stay;
  }
  const e = read.entry;
  if (!e) return link ? home(lobbyGoneBanner(true), true) : home();
  const n = { subjectName: e.subjectName, className: e.className };
  const withNext = (b: Banner): Banner => (e.next ? { ...b, text: nextLine(nextText({ ...e.next, title: null }, schoolToday(now))) } : b);
  switch (e.state) {
    case 'REMOVED':
      return { go: 'removed' };
    case 'NOT_YET':
      return home(notYetBanner(n, e.opensAt));
    case 'ENDED':
      return home(withNext(endedBanner(n)));
    case 'NO_LESSON_TODAY':
      return home(withNext(noLessonBanner(n)));
    default:
      return stay;
  }
}
