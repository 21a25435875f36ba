// The group's board inside the group room: read once per board id, its sync
// started while the room shows it and stopped when it goes; the group room's
// column and dock stand beside and below it, a followed shared screen over it.

import { useEffect, useState } from 'react';
import { useApolloClient } from '@apollo/client/react';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import type { GroupStage } from '@moravine/classroom-kit/room/props';
import type { BoardFieldsFragment } from '../api';
import { createBoardSync, readBoard } from '../lib/collab';
import { RoomBoard, type RoomBoardRoom } from './room-board';
import { boardPhotoOptions } from './room-photos';

interface Opened {
  sync: BoardSync;
  initial: BoardFieldsFragment;
}

export function GroupBoard({ stage, room }: { stage: GroupStage; room: RoomBoardRoom }) {
  const client = useApolloClient();
  const [opened, setOpened] = useState<Opened | null>(null);
  const { boardId } = stage;
  useEffect(() => {
    if (!boardId) return;
    let live = true;
    let sync: BoardSync | null = null;
    void readBoard(client, boardId).then((b) => {
      if (!live || !b) return;
      sync = createBoardSync(b);
      sync.start();
      setOpened({ sync, initial: b });
    });
    return () => {
      live = false;
      sync?.stop();
      setOpened(null);
    };
  }, [client, boardId]);
  // Photos go on the group's board while the group works; an ended or presented board only looks.
  const board = opened ? (
    <RoomBoard active={opened} room={room} part="group-board" onEngine={stage.onEngine} group={stage.look ?? null} photos={stage.readOnly || stage.presenting || !boardId ? null : boardPhotoOptions(client, boardId)} />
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
