// Until the room screen lands, the class is this plain page: the class
// header, the connection state, the class board's page count, the focus
// pill and a way out, so the road from the lobby into a class can be walked,
// with the teacher's board to draw on once the teacher opened it.

import { asksForFullscreen, FOCUS_TEXTS } from '@moravine/classroom-kit/logic/focus';
import { FullscreenCard } from '@moravine/classroom-kit/components/index';
import { inShell } from '../lib/shell';
import { useFullscreen } from '../lib/web-focus';
import { focus as focusController } from './focus';
import { clock } from '@moravine/classroom-kit/logic/time';
import type { ClassRoom } from './use-class-room';
import { leaveRefused } from './room-leave';
import { RoomBoard } from './room-board';
import { clipPerson, clipTitle } from '@moravine/classroom-kit/logic/clip-text';

const ROUTE = '/lop/$subjectId';

export function RoomPlaceholder({ room }: { room: ClassRoom }) {
  const { props, sessionId, offline, focus } = room;
  const { header, board } = props;
  const pill = focus.focus === 'off' ? null : FOCUS_TEXTS.vi[focus.focus];
  const connection = offline ? 'offline' : 'online';
  const times = `${clock(Date.parse(header.startsAt))}–${clock(Date.parse(header.endsAt))}`;
  const fullscreen = useFullscreen();
  // The desktop shell locks the window itself; a browser needs the student's press.
  const askFullscreen = !inShell && asksForFullscreen(focus.focus, fullscreen);
  return (
    <main data-placeholder={ROUTE} data-focus={focus.focus} data-session={sessionId} data-connection={connection} data-pages={board.classSync ? board.pageCount : ''}>
      <header data-part="class-header" className="min-w-0">
        <h1 className="truncate">
          {clipTitle(header.subjectName)} · {clipTitle(header.className)}
        </h1>
        <p className="truncate">
          {clipPerson(header.teacherName)} · {times}
        </p>
      </header>
      <p data-part="connection" role="status">
        {offline ? 'Mất kết nối — đang nối lại…' : 'Đã kết nối'}
      </p>
      <p data-part="board">{board.classSync ? `Bảng của lớp: ${board.pageCount} trang` : 'Giáo viên chưa mở bảng'}</p>
      {pill ? <p role="status">{pill}</p> : null}
      {board.active ? <RoomBoard active={board.active} room={props} classTotal={board.classTotal} /> : null}
      <button type="button" disabled={leaveRefused(focus.focus)} onClick={() => void props.onLeave()}>
        Rời lớp
      </button>
      {askFullscreen ? <FullscreenCard language={props.language} onGo={() => focusController.retryLock()} /> : null}
    </main>
  );
}
