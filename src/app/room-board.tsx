// The class board inside the in-class page: the student board screen on the
// teacher's board, its latest toast, and a PNG export of the viewed page
// (the board is open here, so the status chip offers no export of its own).

import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { Alert, Button } from '@moravine/classroom-kit/components/index';
import { boardT, speak, type BoardToast, type BoardViewInfo, type Translate } from '@moravine/classroom-kit/board/screens';
import { useExportPng } from '@moravine/classroom-kit/board/screens/board-effects';
import { nextToastSeq } from '@moravine/classroom-kit/board/screens/toast-of';
import type { BoardEngine } from '@moravine/classroom-kit/board/engine';
import { AssignmentBar, useDueWarnings, type DueToast, type MarkWorkDone } from '@moravine/classroom-kit/board/duebar';
import { useWorkSentToast, workT } from '@moravine/classroom-kit/board/workspace';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import type { WorkBanner } from '@moravine/classroom-kit/logic/work-save';
import { kitTables } from '@moravine/classroom-kit/i18n/tables';
import type { ActiveBoard, StudentRoomProps } from '@moravine/classroom-kit/room/props';
import type { BoardFieldsFragment } from '../api';
import { boardInitOf } from '../lib/collab';
import { boardPeopleOf, boardPinsOf } from './room-board-people';
import { isOpener, OwnShowcaseBand, ShowcaseCover, stageControllerOf, useStageSources } from './room-stage';
import { StageStudent } from '@moravine/classroom-kit/board/stage-screens';
import { BoardToastLine, useBoardToast } from './room-board-toast';
import { PIN_ARM_IDLE, pinArmed, pinArmStep, pinToastOf, type PinArm } from './room-board-pins';
import type { BoardPhotoOptions } from './room-photos';
import type { BoardImageOptions } from './room-images';
import type { GroupStage } from '@moravine/classroom-kit/room/props';
import { useEngineMathContext } from './room-math';
import type { MathCtxInput } from '@moravine/classroom-kit/board/math/mathedit';

type GroupBoardLook = NonNullable<GroupStage['look']>;

const OWN_WORK = { owner: true };

export type RoomBoardRoom = Pick<StudentRoomProps, 'viewer' | 'language' | 'header' | 'teacher' | 'assistant' | 'hands' | 'board'> & {
  reconnecting?: boolean;
  /** The class's formula context, given to the board's engine. */
  math?: MathCtxInput;
};

/** Places in the page's header for the board's chip, its notices and its export button. */
export interface RoomBoardSlots {
  status: HTMLElement | null;
  notice: HTMLElement | null;
  actions: HTMLElement | null;
}

export interface RoomBoardProps {
  active: ActiveBoard;
  room: RoomBoardRoom;
  classTotal?: number;
  slots?: RoomBoardSlots;
  /** The section's part name: the class board, the student's own work, or the group's board. */
  part?: 'class-board' | 'work-board' | 'group-board';
  /** Told the board's engine once it is drawn, and null when it goes. */
  onEngine?(engine: BoardEngine | null): void;
  /** Told what the board views (its page, its follow state), for the room's tab. */
  onViewInfo?(info: BoardViewInfo | null): void;
  /** The student's work: the hand-in request of its assigned pages. */
  markDone?: MarkWorkDone;
  /** The board's pane is not the one viewed. */
  hidden?: boolean;
  /** The student's work: its save banner, as the room tells it. */
  workBanner?: WorkBanner | null;
  /** The work's photo uploader, backend and image loading. */
  photos?: BoardPhotoOptions | null;
  /** How a board without photos of its own loads its images and page backgrounds. */
  images?: BoardImageOptions | null;
  /** A group's board: how the board screen shows it. */
  group?: GroupBoardLook | null;
}

export function RoomBoard({ active, room, classTotal, slots, part = 'class-board', onEngine, onViewInfo, markDone, hidden = false, workBanner, photos = null, images = null, group = null }: RoomBoardProps) {
  const { viewer, language, header, teacher, assistant, hands, board } = room;
  const level = board.level;
  const initial = useMemo(() => boardInitOf(active.initial as BoardFieldsFragment), [active.initial]);
  const me = useMemo(() => ({ id: viewer.id, name: viewer.fullName }), [viewer.id, viewer.fullName]);
  const people = useMemo(() => boardPeopleOf({ header, viewer, teacher, assistant, hands }), [header, viewer, teacher, assistant, hands]);
  const you = kitTables[language === 'EN' ? 'en' : 'vi'].room.you ?? '';
  const pins = useMemo(() => boardPinsOf(hands, initial.id, viewer.id, you), [hands, initial.id, viewer.id, you]);
  const [toast, setToast] = useBoardToast();
  const [engine, setEngine] = useState<BoardEngine | null>(null);
  useEffect(() => {
    if (!engine || !onEngine) return;
    onEngine(engine);
    return () => onEngine(null);
  }, [engine, onEngine]);
  useEngineMathContext(engine, room.math);
  const [stageUid, setStageUid] = useState<string | null>(null);
  const armed = usePinArm(hands.some((h) => h.accountId === viewer.id), stageUid === viewer.id);
  const t = boardT(language);
  const sources = useStageSources(part === 'class-board' ? board.sources : null);
  // The projected source of this board only (never a previous board's controller).
  const stage = sources && sources.mainId === initial.id ? sources : null;
  const stageCtl = stageControllerOf(part === 'class-board' ? board.sources : null);

  const onPin = (x: number, y: number) => {
    const pageId = engine?.getState().viewPageId;
    if (!pageId) return;
    armed.placed();
    const r = board.onPin({ boardId: initial.id, pageId, x, y }) as unknown;
    // Only an answer tells success from failure; a call that answers nothing says nothing.
    if (!isThenable(r)) return;
    r.then(
      () => {
        const toast = pinToastOf(true, level ?? 'G3_5', language, nextToastSeq());
        if (toast.speak && engine?.getState().options.readAloud) speak(toast.text, language);
        setToast(toast);
      },
      () => {
        setToast(pinToastOf(false, level ?? 'G3_5', language, nextToastSeq()));
        armed.failed();
      },
    );
  };

  return (
    <section data-part={part} className="room-board" data-board={initial.id} data-stage-view={stage?.view} style={part === 'class-board' ? { position: 'relative' } : undefined}>
      <StageStudent
        stage={stage ? stageCtl : null}
        statusSlot={slots?.status}
        noticeSlot={slots?.notice}
        sync={active.sync}
        initial={initial}
        workspace={part === 'work-board' ? OWN_WORK : undefined}
        workBanner={part === 'work-board' ? (workBanner ?? null) : undefined}
        viewer={me}
        level={level}
        language={language}
        classTotal={classTotal}
        staff={people.staff}
        leadName={people.leadName}
        leadGender={people.leadGender}
        nameOf={people.nameOf}
        // A rejected leave reaches the board, which then says it failed.
        onLeaveStage={() => board.onLeaveStage() as unknown as Promise<unknown> | void}
        onStage={setStageUid}
        pins={pins}
        pinArmed={armed.on}
        onPin={onPin}
        onToast={setToast}
        onEngine={setEngine}
        onViewInfo={onViewInfo}
        uploadImage={photos?.uploadImage}
        assetUrl={(photos ?? images)?.assetUrl}
        backgroundUrl={(photos ?? images)?.backgroundUrl}
        tabBackgroundUrl={(photos ?? images)?.tabBackgroundUrl}
        loadImage={(photos ?? images)?.loadImage}
        studentImages={photos?.studentImages ?? null}
        imageKind={part === 'group-board' ? 'group' : undefined}
        group={group}
      />
      {engine && part !== 'group-board' ? <ExportButton engine={engine} t={t} onToast={setToast} language={language} slot={slots?.actions ?? null} /> : null}
      {engine && part === 'work-board' ? (
        <WorkBar engine={engine} sync={active.sync} language={language} markDone={markDone} onToast={setToast} slot={slots?.status ?? null} reachable={!room.reconnecting} inWork={!hidden} />
      ) : null}
      {part === 'work-board' ? (
        <Portal slot={slots?.notice ?? null} name="own-showcase">
          <OwnShowcaseBand room={room} />
          {engine ? <WorkClosed engine={engine} language={language} /> : null}
        </Portal>
      ) : null}
      {part === 'class-board' && isOpener(board.showcase) ? <ShowcaseCover sync={active.sync} room={room} opener={board.showcase} nameOf={people.nameOf} /> : null}
      <BoardToastLine toast={toast} t={t} language={language} />
    </section>
  );
}

function isThenable(v: unknown): v is PromiseLike<unknown> {
  return !!v && typeof (v as PromiseLike<unknown>).then === 'function';
}

/** Pinning armed by the student's own raise, for its time, while the hand is up. */
function usePinArm(handUp: boolean, atBoard: boolean) {
  // A hand already up when the board opens was not raised for this board.
  const [arm, setArm] = useState<PinArm>(() => ({ ...PIN_ARM_IDLE, handUp }));
  const [, tick] = useState(0);
  useEffect(() => {
    setArm((s) => pinArmStep(s, { kind: 'hands', up: handUp, boardShown: true, atBoard, now: Date.now() }));
  }, [handUp, atBoard]);
  useEffect(() => {
    if (arm.until === null) return;
    const id = setTimeout(() => tick((n) => n + 1), Math.max(0, arm.until - Date.now()));
    return () => clearTimeout(id);
  }, [arm.until]);
  return {
    on: pinArmed(arm, Date.now()) && !atBoard,
    placed: () => setArm((s) => pinArmStep(s, { kind: 'placed' })),
    failed: () => setArm((s) => pinArmStep(s, { kind: 'failed', now: Date.now() })),
  };
}

/** In the header's place when there is one, else in line. */
function Portal({ slot, name, children }: { slot: HTMLElement | null; name: string; children: ReactNode }) {
  return slot ? createPortal(children, slot, name) : <>{children}</>;
}

/** The lesson is over: the work is kept, and says so above the board. */
function WorkClosed({ engine, language }: { engine: BoardEngine; language: RoomBoardRoom['language'] }) {
  const closed = useSyncExternalStore(engine.subscribe, () => engine.getState().closed);
  return closed ? <Alert kind="info" title={workT(language)('closedAlert')} /> : null;
}

/** The assigned page's bar in the header's status place, and the due warnings. */
function WorkBar(p: {
  engine: BoardEngine;
  sync: BoardSync;
  language: RoomBoardRoom['language'];
  markDone?: MarkWorkDone;
  onToast: (t: BoardToast) => void;
  slot: HTMLElement | null;
  reachable: boolean;
  inWork: boolean;
}) {
  const wt = workT(p.language);
  const toast = (d: DueToast) => p.onToast({ ...d, seq: nextToastSeq() });
  useDueWarnings(p.engine, wt, toast);
  // The save pill is the room bar's: it shows on the teacher's board too.
  useWorkSentToast(p.sync, () => toast({ text: wt('savedToast'), kind: 'info', icon: 'ph-check-circle', long: false }));
  const bar = <AssignmentBar engine={p.engine} t={wt} markDone={p.markDone} onToast={toast} />;
  return p.slot ? createPortal(bar, p.slot, 'work-bar') : bar;
}

function ExportButton(p: { engine: BoardEngine; t: Translate; onToast: (t: BoardToast) => void; language: RoomBoardRoom['language']; slot: HTMLElement | null }) {
  const run = useExportPng(p.engine, p.t, p.onToast, p.language);
  const button = (
    <Button variant="secondary" student icon="ph-download-simple" data-part="export-png" onClick={run}>
      {p.t('exportPng')}
    </Button>
  );
  // First in the header's actions, before the way out.
  return p.slot ? createPortal(button, p.slot, 'export') : button;
}
