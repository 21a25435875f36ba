// The class page: the kit's room screen built from the controller's props,
// with the teacher's board in its board slot, inside the page's root that
// carries the class's state for the shell and its tests; in a browser, the
// full-screen request card over the class while focus holds.

import { useMemo } from 'react';
import { asksForFullscreen } from '@moravine/classroom-kit/logic/focus';
import { FullscreenCard } from '@moravine/classroom-kit/components/index';
import { SpeakerStage, StudentRoom } from '@moravine/classroom-kit/screens/index';
import type { StudentRoomProps, StudentRoomSlots } from '@moravine/classroom-kit/room/props';
import { inShell } from '../lib/shell';
import { useFullscreen } from '../lib/web-focus';
import { focus as focusController } from './focus';
import type { ClassRoom } from './use-class-room';
import { RoomBoard } from './room-board';
import { RoomWork } from './room-work';
import { RoomChat } from './room-chat';
import { ChatPresence } from '@moravine/classroom-kit/chat/index';
import type { ChatStore } from '@moravine/classroom-kit/chat/store';

const ROUTE = '/lop/$subjectId';

export function ClassPage({ room }: { room: ClassRoom }) {
  const { props, sessionId, offline, focus } = room;
  const fullscreen = useFullscreen();
  // The desktop shell locks the window itself; a browser needs the student's press.
  const askFullscreen = !inShell && asksForFullscreen(focus.focus, fullscreen);
  const slots = useRoomSlots(props);
  return (
    <main
      className="room"
      data-placeholder={ROUTE}
      data-focus={focus.focus}
      data-session={sessionId}
      data-connection={offline ? 'offline' : 'online'}
      data-pages={props.board.classSync ? props.board.pageCount : ''}
    >
      <StudentRoom {...props} slots={slots} />
      {askFullscreen ? <FullscreenCard language={props.language} onGo={() => focusController.retryLock()} /> : null}
    </main>
  );
}

/** The slots this application fills; the board slot re-reads the latest props when it renders. */
function useRoomSlots(props: StudentRoomProps): StudentRoomSlots {
  const { viewer, language, header, teacher, assistant, hands, board } = props;
  const chat = props.chat as ChatStore | null;
  const room = { viewer, language, header, teacher, assistant, hands, board };
  // Rebuilt from the reads each render: compared by content, so the board is drawn again only when they change.
  const key = [viewer.id, language, board.level, board.classTotal, board.active, JSON.stringify([hands, teacher, assistant, header])];
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo<StudentRoomSlots>(
    () => ({
      teacherBoard: ({ active, places }) => <RoomBoard active={active} room={room} classTotal={board.classTotal} slots={places} />,
      workspace: ({ controller, places }) =>
        controller instanceof RoomWork ? (
          <RoomBoard active={{ sync: controller.sync, initial: controller.board }} room={room} slots={places} part="work-board" onEngine={controller.setEngine} />
        ) : null,
      people: () => (
        <>
          <SpeakerStage />
          {chat ? <ChatPresence store={chat} /> : null}
        </>
      ),
      overlay: () => (chat ? <RoomChat store={chat} /> : null),
    }),
    [...key, chat],
  );
}
