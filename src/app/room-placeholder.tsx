// Until the room screen lands, the class is this plain page: the class
// header with the connection state, the board's status chip and the way
// out, then the class board filling the rest of the window, so the road from
// the lobby into a class can be walked, with the teacher's board to draw on
// once the teacher opened it.

import { useState } from 'react';
import { asksForFullscreen, FOCUS_TEXTS } from '@moravine/classroom-kit/logic/focus';
import { Button, FullscreenCard, StatusPill } from '@moravine/classroom-kit/components/index';
import { Pattern } from '../components/pattern';
import { useT } from '../i18n';
import { inShell } from '../lib/shell';
import { useFullscreen } from '../lib/web-focus';
import { focus as focusController } from './focus';
import { clock } from '@moravine/classroom-kit/logic/time';
import type { ClassRoom } from './use-class-room';
import { leaveRefused } from './room-leave';
import { RoomBoard, type RoomBoardSlots } from './room-board';
import { clipPerson, clipTitle } from '@moravine/classroom-kit/logic/clip-text';

const ROUTE = '/lop/$subjectId';

export function RoomPlaceholder({ room }: { room: ClassRoom }) {
  const t = useT();
  const { props, sessionId, offline, focus } = room;
  const { header, board } = props;
  const pill = focus.focus === 'off' ? null : FOCUS_TEXTS.vi[focus.focus];
  const connection = offline ? 'offline' : 'online';
  const times = `${clock(Date.parse(header.startsAt))}–${clock(Date.parse(header.endsAt))}`;
  const fullscreen = useFullscreen();
  // The desktop shell locks the window itself; a browser needs the student's press.
  const askFullscreen = !inShell && asksForFullscreen(focus.focus, fullscreen);
  // The board puts its chip, its notices and its export into the header.
  const [chip, setChip] = useState<HTMLElement | null>(null);
  const [notice, setNotice] = useState<HTMLElement | null>(null);
  const [actions, setActions] = useState<HTMLElement | null>(null);
  const slots: RoomBoardSlots = { status: chip, notice, actions };
  return (
    <main
      className="room"
      data-placeholder={ROUTE}
      data-focus={focus.focus}
      data-session={sessionId}
      data-connection={connection}
      data-pages={board.classSync ? board.pageCount : ''}
    >
      <header data-part="class-header" className="room-head kit-topbar">
        <div className="kit-topbar-titles">
          <h1 className="kit-topbar-title truncate">
            {clipTitle(header.subjectName)} · {clipTitle(header.className)}
          </h1>
          <p className="kit-topbar-sub truncate">
            {clipPerson(header.teacherName)} · {times}
          </p>
        </div>
        <div className="room-status">
          <StatusPill tone={offline ? 'warning' : 'success'} icon={offline ? undefined : 'ph-wifi-high'} busy={offline}>
            <span data-part="connection">{t(offline ? 'room.reconnecting' : 'room.connected')}</span>
          </StatusPill>
          {pill ? (
            <StatusPill tone="accent" icon="ph-lock">
              <span role="status">{pill}</span>
            </StatusPill>
          ) : null}
          <div ref={setChip} className="room-chip" />
        </div>
        <div ref={setActions} className="room-actions">
          <Button variant="secondary" student icon="ph-sign-out" disabled={leaveRefused(focus.focus)} onClick={() => void props.onLeave()}>
            {t('room.leave')}
          </Button>
        </div>
      </header>
      <div ref={setNotice} className="room-notice" />
      <div className="room-body">
        {board.active ? (
          <RoomBoard active={board.active} room={props} classTotal={board.classTotal} slots={slots} />
        ) : (
          <div className="room-empty">
            <Pattern kind="empty" icon="ph-pencil-simple" title={<span data-part="board">{t('room.noBoard')}</span>} />
          </div>
        )}
        {board.active ? (
          <p className="sr-only" data-part="board">
            {board.classSync ? t('room.boardPages', { n: board.pageCount }) : t('room.noBoard')}
          </p>
        ) : null}
      </div>
      {askFullscreen ? <FullscreenCard language={props.language} onGo={() => focusController.retryLock()} /> : null}
    </main>
  );
}
