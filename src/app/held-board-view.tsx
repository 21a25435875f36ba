// The picture of the class board held on the "lost" page: the student board
// in its hold form on the held sync, so drawing goes on into the queue.

import { createElement, useMemo, type ReactNode } from 'react';
import { BoardHold } from '@moravine/classroom-kit/board/student';
import type { ActiveBoard, StudentRoomProps } from '@moravine/classroom-kit/room/props';
import type { BoardFieldsFragment } from '../api';
import { boardInitOf } from '../lib/collab';

export interface HeldLook {
  viewer: StudentRoomProps['viewer'];
  language: StudentRoomProps['language'];
  level: StudentRoomProps['board']['level'];
}

function HeldClassBoard({ active, look }: { active: ActiveBoard; look: HeldLook }) {
  const initial = useMemo(() => boardInitOf(active.initial as BoardFieldsFragment), [active.initial]);
  const viewer = useMemo(() => ({ id: look.viewer.id, name: look.viewer.fullName }), [look.viewer.id, look.viewer.fullName]);
  return (
    <section data-part="held-board" data-board={initial.id}>
      <BoardHold sync={active.sync} initial={initial} viewer={viewer} level={look.level} language={look.language} noticeShowing={false} />
    </section>
  );
}

export function heldBoardView(active: ActiveBoard, look: HeldLook): ReactNode {
  return createElement(HeldClassBoard, { active, look });
}
