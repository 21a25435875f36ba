// The group's board for the group room and the main room's group work tab:
// opened once per board id while the room shows it and retired when it goes;
// the group room's column and dock stand beside and below it, a followed
// shared screen over it.

import { useEffect, useState } from 'react';
import { useApolloClient } from '@apollo/client/react';
import type { GroupStage } from '@moravine/classroom-kit/room/props';
import type { GroupRouter } from '@moravine/classroom-kit/room/router/router';
import type { BoardFieldsFragment } from '../api';
import { createBoardSync, createFlushSync, readBoard } from '../lib/collab';
import { reportSessionLost } from './apollo';
import { openGroupBoard, type OpenedGroupBoard } from './group-board-open';
import { RoomBoard, type RoomBoardRoom } from './room-board';
import { boardPhotoOptions } from './room-photos';
import { boardImageOptions } from './room-images';

export function GroupBoard({ stage, room, router }: { stage: GroupStage; room: RoomBoardRoom; router: GroupRouter | null }) {
  const client = useApolloClient();
  const [opened, setOpened] = useState<OpenedGroupBoard<BoardFieldsFragment> | null>(null);
  const { boardId } = stage;
  const groupId = router?.getState().my?.group?.id ?? null;
  useEffect(() => {
    if (!boardId) return;
    let live = true;
    const h = openGroupBoard<BoardFieldsFragment>(
      {
        read: (id) => readBoard(client, id),
        createSync: (b) => createBoardSync(b),
        createFlush: createFlushSync,
        sessionLost: () => reportSessionLost('EXPIRED'),
        latest: () => {
          const my = router?.getState().my;
          return my ? { groupId: my.group?.id ?? null } : null;
        },
        onGone: () => live && setOpened(null),
      },
      boardId,
      groupId,
    );
    void h.ready.then((o) => live && o && setOpened(o));
    return () => {
      live = false;
      h.close();
      setOpened(null);
    };
  }, [client, boardId]); // eslint-disable-line react-hooks/exhaustive-deps
  // Photos go on the group's board while the group works; an ended or presented board only looks.
  const board = opened ? (
    <RoomBoard
      active={opened}
      room={room}
      part="group-board"
      onEngine={stage.onEngine}
      group={stage.look ?? null}
      photos={stage.readOnly || stage.presenting || !boardId ? null : boardPhotoOptions(client, boardId)}
      images={boardId ? boardImageOptions(client, boardId) : null}
    />
  ) : stage.cover ? null : (
    stage.skeleton
  );
  // The main room's group tab: the room's own column and dock stand around the board.
  if (!stage.side && !stage.dock) return board;
  return (
    <div className="hs-stage-row">
      {board}
      {stage.side}
      <div className="hs-dock-row">{stage.dock}</div>
      {stage.cover}
    </div>
  );
}
