// The board as a student sees it in class: one engine on the canvas, the
// tool column, the status chip, the camera strip, hand pins, the bottom
// row after class, the connection banners and the PNG export.

import { BOARD_FIT_CLASS } from './board-classes';
import { Children, useMemo, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { RoomLanguageScope } from '../../i18n/language';
import { BoardCanvas } from '../canvas/BoardCanvas';
import { useBoard } from '../canvas/use-board';
import { useDisplay } from '../viewui/view-port';
import type { BoardEngine } from '../engine/engine';
import type { EngineState } from '../engine/types';
import { backgroundOfInfo } from './page-info';
import { shownStudentMode, studentMode } from '../model/perm';
import { PageStrip } from '../pages-strip/PageStrip';
import { GroupLaser, GroupPages, groupColumnHeld, groupColumnOf, useGroupEngineModes } from './group-look';
import { StudentToolbar } from '../student-ui/StudentToolbar';
import { AddImageSheet } from '../add-image/AddImageSheet';
import { useLatest } from '../canvas/use-latest';
import type { ToolbarState } from '../student-ui/engine-port';
import type { BoardStudentProps } from './board-props';
import { useBoardKeys, useExportPng, useRoomReports } from './board-effects';
import { HandPinLayer } from './HandPinLayer';
import { inkDefaultOf } from './ink-default';
import { levelAttr, tierT } from './levels';
import { NoticeBox, OfflineBanner } from './NoticeBox';
import { formOfAddress, staffLabels } from './notice-text';
import { TITLE_MAX, clipText } from '../../logic/clip-text';
import type { PinMark } from './pins';
import { speak, useCanSpeak } from './speak';
import { StudentStatus, statusSays } from './StudentStatus';
import { boardT } from './texts';
import { useAppliedLevel } from './use-applied-level';
import { useBoardToasts } from './use-board-toasts';
import { nextToastSeq } from './toast-of';
import { useCamFit } from './use-cam-fit';
import { useLayoutVars } from './use-layout-vars';
import { useStudentZoom } from './use-student-zoom';
import { useOfflineBanner } from './use-offline-banner';
import { WorkBanner } from '../workspace/WorkBanner';
import { WorkPagesRow } from '../workspace/WorkPagesRow';
import { workT } from '../workspace/texts';
import './board-screen.css';
import { stripPageOf } from '../pages-strip/strip-logic';

export interface BoardStudentInnerProps extends BoardStudentProps {
  /** The board is shown closed whatever the sync says (review after class). */
  forceClosed?: boolean;
  /** The page shows the room's notice over the banner (the held board). */
  held?: boolean;
  /** Replaces the status area's placement (review puts the chip in its own top bar). */
  chipSlot?: HTMLElement | null;
}

export function BoardStudent(props: BoardStudentInnerProps) {
  const language = props.language ?? 'VI';
  return (
    <RoomLanguageScope language={language}>
      <BoardStudentBody {...props} language={language} />
    </RoomLanguageScope>
  );
}

function BoardStudentBody(p: BoardStudentInnerProps) {
  const language = p.language ?? 'VI';
  const t = boardT(language);
  const lead = formOfAddress(t, p.leadName ?? '', 'lead', p.leadGender);
  const labels = useMemo(() => staffLabels(t, p.staff ?? []), [t, p.staff]);
  const staffIds = useMemo(() => (p.staff ?? []).map((s) => s.id), [p.staff]);
  const wanted = p.level ?? 'G3_5';
  // The toast context needs the level in force and the read-aloud option; they come after the engine.
  const ctx = useRef({ t, level: wanted, language, lead, hidden: !!p.hidden, readAloud: false });
  const onNotice = useBoardToasts(ctx.current, p.onToast);
  const { engine, state } = useBoard({
    sync: p.sync,
    initial: p.initial,
    viewer: { id: p.viewer.id, isTeacher: false },
    workspace: p.workspace,
    // A group's board: its members turn pages each for themselves and it can be presented.
    ...(p.group ? { group: true } : {}),
    inkDefault: inkDefaultOf(p.source),
    onNotice: (n) => onNotice(n),
    nameOf: p.nameOf,
    uploadImage: p.uploadImage,
    assetUrl: p.assetUrl,
    ...(p.loadImage ? { loadImage: p.loadImage } : {}),
    backgroundUrl: p.backgroundUrl,
    staffIds,
    staffLabel: (uid) => labels.get(uid) ?? p.nameOf?.(uid) ?? uid,
    leadLabel: lead,
  });
  const level = useAppliedLevel(engine, state, wanted);
  Object.assign(ctx.current, { t, level, language, lead, hidden: !!p.hidden, readAloud: state.options.readAloud });

  const closed = state.closed || !!p.forceClosed;
  const sync = state.sync;
  const mode = shownStudentMode(studentMode(state.perm, p.viewer.id, p.classTotal), state.canWrite);
  const rail = p.railFrom ?? null;
  const writes = rail ? rail.canWrite : state.canWrite;
  const showRail = !p.winStyle && writes && !closed && !sync.queueFull && !state.browsing;
  const onSent = () => p.onToast?.({ text: t('netSent'), icon: 'ph-check-circle', kind: 'info', long: false, seq: nextToastSeq() });
  const banner = useOfflineBanner(sync, !!p.quietOffline, onSent);
  const exportPng = useExportPng(engine, t, p.onToast, language);
  const canSpeak = useCanSpeak(language);
  useRoomReports(engine, state, { source: p.source, onViewInfo: p.onViewInfo, onStage: p.onStage, onEngine: p.onEngine });
  useBoardKeys(engine, !p.hidden && !rail && !p.keysOff);
  useGroupEngineModes(engine, p.group ?? null);

  const host = useRef<HTMLDivElement>(null);
  const mainRow = useRef<HTMLDivElement>(null);
  const strip = closed ? p.classStrip : (p.studentStrip ?? p.classStrip);
  useCamFit(host, mainRow, !!strip);
  useLayoutVars(host);

  const zoom = useStudentZoom(engine as never, state, closed);
  const exportButton =
    closed && !p.noExport ? (
      <button type="button" className="bst-export" onClick={exportPng}>
        {p.exportLabel ?? t('exportPng')}
      </button>
    ) : null;
  const chip = (
    <StudentStatus t={t} level={level} mode={mode} closed={closed} onBack={() => leaveStage(p, t)} onSpeak={canSpeak ? (text) => speak(text, language) : undefined}>
      {p.pill}
      {exportButton}
    </StudentStatus>
  );

  // One place for the banner and the room's notice: the banner wins, except on the held board.
  const bannerPlace = p.statusSlot && !p.held ? 'bar' : 'row';
  const ownBanner = p.workspace?.owner && p.workBanner !== undefined;
  const bannerEl = ownBanner
    ? p.workBanner
      ? <WorkBanner kind={p.workBanner} t={workT(language)} place={bannerPlace} />
      : null
    : banner && (!p.held || banner.kind === 'full')
      ? <OfflineBanner t={t} kind={banner.kind} count={banner.count} place={bannerPlace} />
      : null;
  const noticeEl = bannerEl ?? p.notice ?? null;
  const chipInline = !p.statusSlot && !p.chipSlot;
  let statusRow: ReactNode = null;
  let floating: ReactNode = null;
  // The row takes room above the board only when the chip or a notice has something to say.
  const chipSays = statusSays(mode, closed, Children.toArray([p.pill, exportButton]).length > 0);
  if (chipInline || p.held)
    statusRow =
      chipSays || noticeEl ? (
        <div className="bst-status-row">
          {chipSays && chip}
          {noticeEl && <NoticeBox place="row">{noticeEl}</NoticeBox>}
        </div>
      ) : null;
  else if (p.noticeSlot && noticeEl) floating = createPortal(<NoticeBox place="bar">{noticeEl}</NoticeBox>, p.noticeSlot);
  else if (noticeEl) floating = <div className="bst-float-notice">{noticeEl}</div>;
  const chipTarget = p.chipSlot ?? p.statusSlot;
  const chipPortal = !chipInline && chipTarget ? createPortal(chip, chipTarget) : null;

  const pinsArmed = !!p.pinArmed && !closed && !!state.viewPageId && !state.canWrite;
  const strokes = engine.inkCount(state.viewPageId);
  const n = engine.pagePosition(state.viewPageId);
  const group = p.group ?? null;
  const column = group ? groupColumnOf({ writable: showRail && !group.readOnly, presenting: group.presenting, canLaser: state.canLaser }) : showRail ? 'tools' : 'none';
  const columnHeld = !!group && groupColumnHeld(state);
  const ariaLabel = group ? `${group.texts.aria(n)}, ${t('strokes', { count: strokes })}` : figureName(p, t, state.viewPageId, n, strokes);
  const pages = state.pages.filter((x) => !x.deleted);
  // The photo button goes where the student's photos count: the own work, a group board.
  const photos = !rail && p.studentImages && (p.workspace?.owner || p.imageKind === 'group') ? p.studentImages : null;
  const photoToast = useLatest(p.onToast);
  // Made once per backend: the tool column is redrawn only when what it shows changes.
  const photoButton = useMemo(
    () => (photos ? <AddImageSheet engine={engine} kind={p.imageKind ?? 'work'} backend={photos} onToast={(toast) => photoToast.current?.(toast)} language={language} /> : undefined),
    [photos, engine, p.imageKind, language, photoToast],
  );
  const railState = (rail?.state ?? { ...state, chalk: backgroundOfInfo(state), ...openTextStyle(engine) }) as ToolbarState;

  return (
    <div
      ref={host}
      className="bst-screen"
      data-ui-level={levelAttr(level)}
      data-hidden={p.hidden ? '' : undefined}
      data-sync-status={sync.status}
      data-last-seq={sync.lastSeq}
      data-head-seq={sync.headSeq}
      data-pending={sync.pending}
      hidden={p.hidden}
    >
      {p.head}
      {statusRow}
      {chipPortal}
      {floating}
      <div ref={mainRow} className="bst-main" data-has-strip={strip ? '' : undefined}>
        {column === 'tools' && (
          <div className="bst-rail-slot" data-held={columnHeld ? '' : undefined} inert={columnHeld}>
            <StudentToolbar
              engine={rail?.engine ?? (engine as never)}
              state={railState}
              level={level}
              t={t}
              noImage={!!photos || !!group}
              extra={photoButton}
            />
          </div>
        )}
        {column === 'laser' && group ? <GroupLaser engine={engine} state={state} label={group.texts.laser} held={columnHeld} /> : null}
        <div className={`bst-board ${BOARD_FIT_CLASS}`}>
          <BoardCanvas
            engine={engine}
            state={state}
            student
            viewOutside={zoom.outside}
            emptyHint="off"
            onNotYours={() =>
              p.onToast?.(group ? { text: group.texts.notMine, icon: 'ph-warning', kind: 'warn', long: false, seq: nextToastSeq() } : { text: t('notYours'), icon: 'ph-info', kind: 'info', long: false, seq: nextToastSeq() })
            }
            underlay={p.shareView}
            transparent={p.source?.kind === 'screen'}
            ariaLabel={ariaLabel}
            aside={strip ? <div className="bst-cam-strip" data-cam-strip="">{strip}</div> : undefined}
          >
            {p.pins && p.pins.length > 0 || pinsArmed ? (
              <Pins engine={engine} pins={p.pins ?? []} armed={pinsArmed} onPin={p.onPin} label={t('pinsName')} catchLabel={t('pinCatch')} viewPageId={state.viewPageId} />
            ) : null}
            {/* With the zoom in the bottom row, only the follow pill stays in the frame. */}
            {zoom.inside}
            {p.overlay}
          </BoardCanvas>
        </div>
      </div>
      {group && group.ended && !group.presenting ? (
        <p className="bst-group-ended" role="status" data-part="group-ended">
          {group.texts.ended}
        </p>
      ) : null}
      {!p.winStyle && group ? (
        <div className="bst-bottom" data-foot-left="">
          <GroupPages engine={engine} state={state} look={group} t={t} end={closed ? undefined : zoom.bottom} />
        </div>
      ) : null}
      {!p.winStyle && !group && (closed || zoom.bottom || p.workspace?.owner) && (
        <div className="bst-bottom" data-foot-left="">
          {!closed && p.workspace?.owner ? (
            <WorkPagesRow
              engine={engine}
              pages={state.pages}
              viewPageId={state.viewPageId}
              facts={{ closed, canWrite: state.canWrite, queueFull: sync.queueFull }}
              t={t}
              wt={workT(language)}
              onFailed={() => p.onToast?.({ text: t('actionFailed'), icon: 'ph-warning', kind: 'warn', long: false, seq: nextToastSeq() })}
              end={zoom.bottom}
            />
          ) : closed ? (
            <PageStrip
              t={t}
              student
              pages={pages.map(stripPageOf)}
              currentId={state.viewPageId}
              onGo={(id) => engine.goPage(id)}
              nameOf={p.source?.pageLabel ? (pg, i) => p.source!.pageLabel!(pg.id, i) : undefined}
              countText={p.source?.countText}
            />
          ) : (
            zoom.bottom
          )}
        </div>
      )}
      {p.children}
    </div>
  );
}

function leaveStage(p: BoardStudentProps, t: ReturnType<typeof boardT>): void {
  const fail = () => p.onToast?.({ text: t('actionFailed'), icon: 'ph-warning', kind: 'warn', long: false, seq: nextToastSeq() });
  try {
    const r = p.onLeaveStage?.();
    if (r && typeof (r as Promise<unknown>).catch === 'function') (r as Promise<unknown>).catch(fail);
  } catch {
    fail();
  }
}

/** The figure's name on a stage source: the page label, the file title and the strokes. */
function figureName(p: BoardStudentProps, t: ReturnType<typeof boardT>, pageId: string, n: number, count: number): string | undefined {
  if (p.workspace?.owner) return `${t('workFigure', { n })}, ${t('strokes', { count })}`;
  const src = p.source;
  if (!src) return undefined;
  if (src.kind === 'screen') return `${t('sharedScreen')}, ${t('strokes', { count })}`;
  const given = src.pageLabel?.(pageId, n);
  const label = given === undefined ? t('pageN', { n }) : clipText(given, TITLE_MAX);
  const title = clipText(src.title, TITLE_MAX);
  return `${label}${title ? ` · ${title}` : ''}, ${t('strokes', { count })}`;
}

function Pins(props: { engine: BoardEngine; pins: readonly (PinMark & { pageId?: string })[]; armed: boolean; onPin?: (x: number, y: number) => void; label: string; catchLabel: string; viewPageId: string }) {
  const view = useDisplay(props.engine as never);
  // Pins name their page when the room knows it; those of other pages stay off.
  const onPage = props.pins.filter((pin) => !pin.pageId || pin.pageId === props.viewPageId);
  return <HandPinLayer view={view} pins={onPage} armed={props.armed} onPin={(x, y) => props.onPin?.(x, y)} label={props.label} catchLabel={props.catchLabel} />;
}

export type { EngineState };

/** While a text box is open the toolbar shows the style of its selection or of the whole box. */
function openTextStyle(engine: BoardEngine): Partial<ToolbarState> {
  const s = engine.textStyle?.();
  if (!s || s.scope === 'new') return {};
  return { textStyle: { scope: s.scope === 'sel' ? 'selected' : 'box' }, color: s.color as ToolbarState['color'], fontSize: s.fontSize, bold: s.bold, italic: s.italic };
}
