// The group's board look for the board screen, in the room's words.

import type { GroupBoardLook } from '../../board/screens/group-look';
import type { MyGroupView } from '../groups/types';
import { teacherPageIdsOf } from './group-board-rules';

type T = (key: string, o?: Record<string, unknown>) => string;

export function groupBoardLookOf(t: T, o: { my: MyGroupView; presenting: boolean; readOnly: boolean }): GroupBoardLook {
  const g = o.my.group?.name ?? '';
  return {
    presenting: o.presenting,
    ended: o.my.status === 'ENDED',
    readOnly: o.readOnly,
    teacherPageIds: teacherPageIdsOf(o.my),
    texts: {
      aria: (p) => t('groupsBoardAria', { g, p }),
      laser: t('bLaser'),
      notMine: t('groupsNotMine'),
      pager: t('groupsPagerAria'),
      attachPage: t('groupsAttachPage'),
      ended: t('groupsChatEnded'),
    },
  };
}
