// The board screens: the teacher's board and the student's work in one
// tree under one bar. Both stay mounted; the one not viewed is hidden with
// its size kept (it stays laid out, only invisible and inert), so a tab
// switch never resizes a canvas to nothing nor rebuilds a renderer. The
// teacher's board stays too while the teacher has only hidden it.

import { WORK_STAGE_CLASS } from '../../board/screens/board-classes';
import { memo, useMemo, useRef, useState, type ReactNode } from 'react';
import { RoomTitle } from '../../components/RoomPanels';
import { RoomSignalView } from '../../components/RoomParts';
import type { RoomSignal } from '../../logic/room-signal';
import type { ParticipantView } from '../../livekit/useRoom';
import type { StudentFocus } from '../../logic/focus';
import type { Lookup } from '../../i18n/language';
import type { ActiveBoard, BoardPlaces, DockSlotProps, RoomToast, StudentRoomSlots } from '../../room/props';
import type { BoardViewInfo } from '../../board/screens/board-props';
import type { Band } from './band';
import type { WorkBanner } from '../../logic/work-save';
import { FocusPill, LeaveButton, NetSignal, NoticeBand, WorkTabs } from './parts';
import { useTopTabsLayout } from './use-top-tabs-layout';
import { WorkspaceLoading } from '../../board/workspace/WorkspaceLoading';

export interface BoardScreensProps {
  hidden: boolean;
  view: 'board' | 'workspace';
  subjectName: string;
  className: string;
  focus: StudentFocus;
  t: Lookup;
  tier(key: string, o?: Record<string, unknown>): string;
  band: Band | null;
  who: string;
  /** The teacher's board shown to the class (its tab shows), else null. */
  active: ActiveBoard | null;
  /** The teacher's board drawn: the one shown, or the last one while only hidden. */
  kept: ActiveBoard | null;
  /** A workspace is handed in: the tabs show. */
  hasWorkspace: boolean;
  controller: unknown;
  boardDot: boolean;
  /** The level's "following the teacher" text while the teacher leads the view. */
  following?: string | null;
  mineLock: string | null;
  /** What the board tab says beside its name. */
  boardTab?: { count: string | null; following: string | null; source?: string | null };
  /** Told what the teacher's board views. */
  onViewInfo?(info: BoardViewInfo | null): void;
  onPick(view: 'board' | 'workspace'): void;
  /** The teacher's board shows another group's work: its corner label. */
  boardCorner?: string | null;
  /** Hidden text of the dot on the student's work: their ended group's work not looked at yet. */
  workDot?: string | null;
  signal: ParticipantView['quality'] | 'none';
  slots: StudentRoomSlots | undefined;
  toast(t: RoomToast): void;
  leaveLabel: string;
  onLeave(): void;
  /** What the dock slot draws the dock from; with a dock the leave button lives in it. */
  dock?: DockSlotProps;
  /** The signal with the fallback, flags and work banner taken into account; drawn instead of `signal`. */
  net?: RoomSignal;
  /** The work's own save banner (offline or full), handed to the work. */
  workBanner?: WorkBanner | null;
  /** The work's save pill, drawn after the focus pill. */
  savePill?: ReactNode;
  /** Over the teacher's board pane (the reconnect veil over a media tab). */
  boardVeil?: ReactNode;
  /** Drawn beside the panes (the people's side strip). */
  side?: ReactNode;
  /** The "group work" tab shows, and whether it is the one viewed. */
  groupTab?: boolean;
  groupSelected?: boolean;
  onGroupTab?(on: boolean): void;
  /** The group's board in a pane of its own while it is wanted. */
  groupBoard?: ReactNode;
  children?: ReactNode;
}

export const BoardScreens = memo(function BoardScreens(p: BoardScreensProps) {
  const bar = useRef<HTMLElement>(null);
  const title = useRef<HTMLDivElement>(null);
  const tabs = useRef<HTMLDivElement>(null);
  const status = useRef<HTMLDivElement>(null);
  const chipRef = useRef<HTMLDivElement>(null);
  const board = usePlaces();
  const work = usePlaces();
  // The work board is built the first time it is viewed, then kept with the teacher's.
  const [workSeen, setWorkSeen] = useState(false);
  if (!workSeen && !p.hidden && p.view === 'workspace') setWorkSeen(true);
  const centred = useTopTabsLayout({ bar, title, tabs, right: [status, chipRef] }, p.hasWorkspace && !p.hidden);
  const onGroup = !!p.groupSelected && !!p.groupBoard;
  const onBoard = p.view === 'board' && !onGroup;
  return (
    <section className="room-screen room-boards" data-screen={onBoard ? 'S33' : 'S34'} data-view={p.view} data-hidden={p.hidden ? "" : undefined} aria-hidden={p.hidden || undefined} inert={p.hidden || undefined}>
      <header ref={bar} className="room-head kit-topbar" data-part="class-header" data-tabs-centred={centred ? '' : undefined}>
        <div ref={title} className="room-head-title">
          <RoomTitle subjectName={p.subjectName} className={p.className} />
        </div>
        <div ref={chipRef} className="room-slot">
          <div ref={board.setStatus} className="room-slot" data-hidden={onBoard ? undefined : ''} />
          <div ref={work.setStatus} className="room-slot" data-hidden={onBoard || onGroup ? '' : undefined} />
        </div>
        {p.hasWorkspace || p.groupTab ? (
          <div ref={tabs} className="room-tabs-place">
            <WorkTabs
              active={p.groupSelected && p.groupTab ? 'group' : p.view}
              showBoard={!!p.active}
              boardDot={p.boardDot}
              following={p.following}
              boardTab={p.boardTab}
              mineLock={p.mineLock}
              workDot={p.workDot ?? null}
              groupTab={!!p.groupTab}
              t={p.t}
              onPick={(v) => {
                p.onGroupTab?.(v === 'group');
                if (v !== 'group') p.onPick(v);
              }}
            />
          </div>
        ) : null}
        <div ref={status} className="room-status" data-part="status-cluster">
          {p.slots?.pills?.()}
          <FocusPill focus={p.focus} t={p.t} />
          {p.savePill}
          {p.slots?.stars?.()}
          {p.net ? <RoomSignalView signal={p.net} t={p.t} /> : p.signal !== 'none' ? <NetSignal level={p.signal} /> : null}
        </div>
        <div className="room-actions">
          <div ref={board.setActions} className="room-slot" data-hidden={onBoard ? undefined : ''} />
          <div ref={work.setActions} className="room-slot" data-hidden={onBoard || onGroup ? '' : undefined} />
          {p.slots?.dock && p.dock ? null : <LeaveButton label={p.leaveLabel} onClick={p.onLeave} />}
        </div>
      </header>
      <div className="room-notice">
        <NoticeBand band={p.band} tier={p.tier} who={p.who} />
        <div ref={board.setNotice} className="room-slot" data-hidden={onBoard ? undefined : ''} />
        <div ref={work.setNotice} className="room-slot" data-hidden={onBoard || onGroup ? '' : undefined} />
      </div>
      <div className="room-panes">
        {p.kept ? (
          <Pane hidden={!onBoard} name="board">
            {p.slots?.teacherBoard?.({ active: p.kept, places: board.places, hidden: p.hidden || !onBoard, toast: p.toast, onViewInfo: p.onViewInfo })}
            {p.boardCorner ? (
              <span className="room-board-corner" data-part="group-shown-board">
                {p.boardCorner}
              </span>
            ) : null}
            {p.boardVeil}
          </Pane>
        ) : null}
        {p.groupBoard ? (
          <Pane hidden={!onGroup} name="group">
            {p.groupBoard}
          </Pane>
        ) : null}
        {p.hasWorkspace ? (
          <Pane hidden={onBoard || onGroup} name="workspace">
            {!workSeen ? null : p.slots?.workspace ? (
              p.slots.workspace({ controller: p.controller, places: work.places, hidden: p.hidden || onBoard || onGroup, toast: p.toast, banner: p.workBanner ?? null })
            ) : (
              <WorkspaceLoading name={p.t('wsTabMine')} text={p.t('wsLoading')} />
            )}
          </Pane>
        ) : null}
        {p.side}
      </div>
      {p.slots?.dock && p.dock ? (
        <footer className="room-dock" data-part="dock">
          {p.slots.dock({ onLeave: p.onLeave, dock: p.dock })}
        </footer>
      ) : null}
      {p.children}
    </section>
  );
});

/** A pane's own places in the bar: each board keeps its portals, the one not viewed is hidden. */
function usePlaces() {
  const [status, setStatus] = useState<HTMLElement | null>(null);
  const [notice, setNotice] = useState<HTMLElement | null>(null);
  const [actions, setActions] = useState<HTMLElement | null>(null);
  const places = useMemo<BoardPlaces>(() => ({ status, notice, actions }), [status, notice, actions]);
  return { places, setStatus, setNotice, setActions };
}

/** One board pane: hidden panes keep their box (invisible and inert, never display: none). */
function Pane({ hidden, name, children }: { hidden: boolean; name: string; children: ReactNode }) {
  return (
    <div className={name === 'workspace' ? `room-pane ${WORK_STAGE_CLASS}` : 'room-pane'} data-pane={name} data-hidden={hidden ? '' : undefined} aria-hidden={hidden || undefined} inert={hidden || undefined}>
      {children}
    </div>
  );
}
