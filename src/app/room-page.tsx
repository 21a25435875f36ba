// The class page: the kit's room screen built from the controller's props,
// with the teacher's board in its board slot, inside the page's root that
// carries the class's state for the shell and its tests; in a browser, the
// full-screen request card over the class while focus holds.

import { useMemo, type ReactNode } from 'react';
import { useApolloClient } from '@apollo/client/react';
import { asksForFullscreen } from '@moravine/classroom-kit/logic/focus';
import { FullscreenCard } from '@moravine/classroom-kit/components/index';
import { RoomShareButton, SpeakerStage, StudentDock, StudentRoom } from '@moravine/classroom-kit/screens/index';
import type { StudentRoomProps, StudentRoomSlots } from '@moravine/classroom-kit/room/props';
import { ActivitiesLayer, ActivitiesPills, ActivitiesStars, activitiesOf, activityRoomOf } from '@moravine/classroom-kit/room/activities/index';
import { markWorkDoneFor } from '../lib/collab';
import { inShell } from '../lib/shell';
import { useFullscreen } from '../lib/web-focus';
import { focus as focusController } from './focus';
import type { ClassRoom } from './use-class-room';
import { RoomBoard } from './room-board';
import { GroupBoard } from './room-group-board';
import { workBoardOf } from './room-work';
import { boardPhotoOptions } from './room-photos';
import { boardImageOptions } from './room-images';
import { WorkspaceController } from '@moravine/classroom-kit/board/workspace';
import { RoomHandsControls, RoomSky, RoomSpeakPill } from './room-hands-controls';
import { DockChatButton, RoomChat, useDockChat } from './room-chat';
import { dockFor } from '@moravine/classroom-kit/logic/age-band';
import { ChatPresence } from '@moravine/classroom-kit/chat/index';
import type { ChatStore } from '@moravine/classroom-kit/chat/store';

const ROUTE = '/lop/$subjectId';

export function ClassPage({ room }: { room: ClassRoom }) {
  const { props, sessionId, offline, focus } = room;
  const fullscreen = useFullscreen();
  // The desktop shell locks the window itself; a browser needs the student's press.
  const askFullscreen = !inShell && asksForFullscreen(focus.focus, fullscreen);
  const dockChat = useDockChat(props.chat as ChatStore | null);
  const actions = useMemo(() => (dockChat ? { ...props.actions, chat: dockChat } : props.actions), [props.actions, dockChat]);
  const own = useRoomSlots(props, room.math);
  const activity = activitySlots(props);
  const slots: StudentRoomSlots = {
    ...own,
    ...activity,
    pills: bothSlots(own.pills, activity.pills),
    overlay: bothSlots(own.overlay, activity.overlay),
  };
  return (
    <main
      className="room"
      data-placeholder={ROUTE}
      data-focus={focus.focus}
      data-session={sessionId}
      data-connection={offline ? 'offline' : 'online'}
      data-pages={props.board.classSync ? props.board.pageCount : ''}
    >
      <StudentRoom {...props} actions={actions} slots={slots} />
      {askFullscreen ? <FullscreenCard language={props.language} onGo={() => focusController.retryLock()} /> : null}
    </main>
  );
}

/** Two features' fillings of one slot, one after the other. */
function bothSlots<A extends unknown[]>(a: ((...args: A) => ReactNode) | undefined, b: ((...args: A) => ReactNode) | undefined): ((...args: A) => ReactNode) | undefined {
  if (!a || !b) return a ?? b;
  return (...args: A) => (
    <>
      {a(...args)}
      {b(...args)}
    </>
  );
}

/** Quick activities over the room, the star pill and the "called" pill. */
function activitySlots(props: StudentRoomProps): StudentRoomSlots {
  const activities = activitiesOf(props.activities);
  if (!activities) return {};
  const room = activityRoomOf(props);
  return {
    overlay: ({ groupRoom }) => <ActivitiesLayer activities={activities} room={room} groupRoom={groupRoom} />,
    stars: () => <ActivitiesStars activities={activities} room={room} />,
    pills: () => <ActivitiesPills activities={activities} room={room} />,
  };
}

/** The slots this application fills; the board slot re-reads the latest props when it renders. */
function useRoomSlots(props: StudentRoomProps, math?: ClassRoom['math']): StudentRoomSlots {
  const client = useApolloClient();
  const markDone = useMemo(() => markWorkDoneFor(client), [client]);
  const { viewer, language, header, teacher, assistant, hands, board, reconnecting } = props;
  const chat = props.chat as ChatStore | null;
  const room = { viewer, language, header, teacher, assistant, hands, board, reconnecting, math };
  // Rebuilt from the reads each render: compared by content, so the board is drawn again only when they change.
  const key = [markDone, reconnecting, chat, viewer.id, props.ageBand, language, board.level, board.classTotal, board.active, math, JSON.stringify([hands, teacher, assistant, header])];
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo<StudentRoomSlots>(
    () => ({
      teacherBoard: ({ active, places, onViewInfo }) => (
        <RoomBoard active={active} room={room} classTotal={board.classTotal} slots={places} onViewInfo={onViewInfo} images={boardImageOptions(client, (active.initial as { id: string }).id)} />
      ),
      workspace: ({ controller, places, hidden, banner }) =>
        controller instanceof WorkspaceController && workBoardOf(controller) ? (
          <RoomBoard active={{ sync: controller.sync, initial: workBoardOf(controller) }} room={room} slots={places} part="work-board" markDone={markDone} hidden={hidden} workBanner={banner ?? null} photos={boardPhotoOptions(client, controller.boardId)} />
        ) : null,
      groupRoom: (stage) => <GroupBoard stage={stage} room={room} router={props.groups.router ?? null} />,
      people: () => (
        <>
          <SpeakerStage />
          {chat ? <ChatPresence store={chat} /> : null}
        </>
      ),
      dock: ({ dock }) => (
        <StudentDock {...dock} inShell={inShell}>
          <RoomHandsControls />
          {chat && dockFor(props.ageBand, { chatEnabled: false, hasDirect: false, share: false }).includes('chat') ? <DockChatButton store={chat} /> : null}
          <RoomShareButton />
        </StudentDock>
      ),
      pills: () => <RoomSpeakPill />,
      // The group room has its own chat, and the main room's reactions are not its.
      overlay: ({ groupRoom }) =>
        groupRoom ? null : (
          <>
            <RoomSky />
            {chat ? <RoomChat store={chat} /> : null}
          </>
        ),
    }),
    [...key, chat],
  );
}
