// The class board inside the in-class page: the student board screen on the
// teacher's board, its latest toast, and a PNG export of the viewed page
// (the board is open here, so the status chip offers no export of its own).

import { useMemo, useState } from 'react';
import { BoardStudent, boardT, type BoardToast, type Translate } from '@moravine/classroom-kit/board/student';
import { useExportPng } from '@moravine/classroom-kit/board/student/board-effects';
import type { BoardEngine } from '@moravine/classroom-kit/board/engine';
import type { ActiveBoard, StudentRoomProps } from '@moravine/classroom-kit/room/props';
import type { BoardFieldsFragment } from '../api';
import { boardInitOf } from '../lib/collab';

export interface RoomBoardProps {
  active: ActiveBoard;
  viewer: StudentRoomProps['viewer'];
  language: StudentRoomProps['language'];
  level: StudentRoomProps['board']['level'];
  classTotal?: number;
}

export function RoomBoard({ active, viewer, language, level, classTotal }: RoomBoardProps) {
  const initial = useMemo(() => boardInitOf(active.initial as BoardFieldsFragment), [active.initial]);
  const me = useMemo(() => ({ id: viewer.id, name: viewer.fullName }), [viewer.id, viewer.fullName]);
  const [toast, setToast] = useState<BoardToast | null>(null);
  const [engine, setEngine] = useState<BoardEngine | null>(null);
  const t = boardT(language);
  return (
    <section data-part="class-board" data-board={initial.id}>
      <BoardStudent
        sync={active.sync}
        initial={initial}
        viewer={me}
        level={level}
        language={language}
        classTotal={classTotal}
        onToast={setToast}
        onEngine={setEngine}
      />
      {engine ? <ExportButton engine={engine} t={t} onToast={setToast} /> : null}
      <p data-part="board-toast" role="status" data-kind={toast?.kind}>
        {toast?.text ?? ''}
      </p>
    </section>
  );
}

function ExportButton({ engine, t, onToast }: { engine: BoardEngine; t: Translate; onToast: (t: BoardToast) => void }) {
  const run = useExportPng(engine, t, onToast);
  return (
    <button type="button" data-part="export-png" onClick={run}>
      {t('exportPng')}
    </button>
  );
}
