// The student's "teacher's board" tab when the class board has a stage: the
// class board, a material tab's board, the shared screen or a media player,
// as the teacher projects and the student picks, in full frame or in the
// teacher's floating window. The class board stays mounted (hidden while a
// sub-board is shown) so its engine, strokes and pages survive the switches.

import { useCallback, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { BoardEngine } from '../engine/engine';
import { useHeldFrame, useMirrorWindow } from '../materials/DocWindow';
import { MediaStage } from '../media-player/MediaStage';
import { MediaIcon } from '../media-player/icons';
import { Icon } from '../../components/icon';
import { BoardStudent } from '../screens';
import type { BoardStudentProps } from '../screens/board-props';
import { insertedSourceOf, isSlideKind, pageLabelOf } from '../stage/labels';
import type { StageController } from '../stage/controller';
import { BackToTeacher, PreparingBand, SlideLinkCard, StudentPager, TabHold } from '../stage-ui/pieces';
import { useLinkThumb } from '../stage-ui/card-thumb';
import { fileIcon, sourceName } from '../stage-ui/labels';
import { SourceStrip } from '../stage-ui/SourceStrip';
import { labelText, stageT } from '../stage-ui/texts';
import { composeStage } from './compose';
import { useCarryInk, useEngineState, useFlipKeys, useWinActive } from './use-stage-engines';
import { useStageViewInfo } from './use-view-info';
import { useRoomShareContext } from '../../share/student';
import type { ShownSource } from './view-info';

export interface StageStudentProps extends BoardStudentProps {
  stage?: StageController | null;
  shareView?: ReactNode;
  shareBar?: ReactNode;
  shareVeil?: ReactNode;
  shareLabel?: string;
  tabBackgroundUrl?: (boardId: string) => ((pageId: string, assetId: string) => string) | undefined;
  cornerLabel?: ReactNode;
}

export function StageStudent(p: StageStudentProps) {
  if (!p.stage) return <BoardStudent {...p} overlay={p.cornerLabel ?? p.overlay} />;
  return <StageWithController {...p} stage={p.stage} />;
}

const FILE_ICONS: Partial<Record<ReturnType<typeof fileIcon>, string>> = { pdf: 'ph-book-open', image: 'ph-eye', presentation: 'ph-monitor', screencast: 'ph-monitor', group: 'ph-users' };

const corner = (label: ReactNode) => (label ? <div className="stage-corner">{label}</div> : null);

function StageWithController(p: StageStudentProps & { stage: StageController }) {
  const ctl = p.stage;
  const s = useSyncExternalStore(ctl.subscribe, ctl.getState, ctl.getState);
  // A share the stage shows is drawn under the screen board's ink: the room's, unless given.
  const roomShare = useRoomShareContext();
  const shareView = p.shareView ?? roomShare?.stageView ?? undefined;
  const shareLabel = p.shareLabel ?? roomShare?.stageLabel ?? undefined;
  const t = stageT(p.language);
  const [mainEngine, setMainEngine] = useState<BoardEngine | null>(null);
  const [subEngine, setSubEngine] = useState<BoardEngine | null>(null);
  const mainState = useEngineState(mainEngine);
  const subState = useEngineState(subEngine);
  const viewMain = s.view === s.mainId;
  const tab = viewMain ? null : (s.tabs.find((x) => x.boardId === s.view) ?? null);
  const projectedKey = tab && tab.kind === 'material' && s.stage?.boardId === tab.boardId ? tab.boardId : null;
  const held = useHeldFrame(projectedKey, projectedKey ? (s.stage?.frame ?? null) : null);
  const fit = tab?.media ? 'frame' : 'page';
  const winStyle = useMirrorWindow(held, projectedKey, fit);
  const target = useWinActive(projectedKey, winStyle !== null);
  const visibleEngine = viewMain ? mainEngine : subEngine;
  const visibleState = viewMain ? mainState : subState;
  const live = visibleState ? visibleState.pages.filter((x) => !x.deleted) : [];
  const at = visibleState ? live.findIndex((x) => x.id === visibleState.viewPageId) : -1;
  const d = composeStage({
    mainId: s.mainId,
    tabs: s.tabs,
    tabsStatus: s.tabsStatus,
    stage: s.stage,
    live: s.live,
    view: s.view,
    preparing: s.preparing,
    strip: s.strip,
    away: s.away,
    opened: new Set(Object.keys(s.opened)),
    failed: s.failed,
    canWrite: !!mainState?.canWrite,
    windowed: winStyle !== null,
    target,
    subEngine: subState ? { canWrite: subState.canWrite, closed: subState.closed } : null,
    roomHidden: !!p.hidden,
    shareBar: !!p.shareBar,
    browsing: !!visibleState && visibleState.viewPageId !== visibleState.currentPageId,
    engineReady: !!visibleState,
  });
  useCarryInk(visibleEngine);
  useFlipKeys(d.flipKeys, (step) => visibleEngine?.browseBy(step));

  const kind = viewMain ? 'board' : tab?.kind === 'screen' ? 'screen' : 'material';
  const label = visibleState ? labelText(pageLabelOf(kind, tab?.fileKind ?? null, visibleState.pages, visibleState.viewPageId, tab?.sourcePageCount ?? 0), p.language) : '';
  const back = () => {
    ctl.choose(null);
    visibleEngine?.backToTeacherPage();
  };
  const head = d.head ? (
    <div className="stage-head" data-part="stage-head">
      {d.head.preparing ? <PreparingBand t={t} /> : null}
      {p.shareBar}
      {d.head.strip ? (
        <SourceStrip
          t={t}
          mainId={s.mainId}
          tabs={s.tabs}
          view={s.view}
          live={s.live}
          onChoose={(id) => ctl.choose(id === s.mainId && s.live === s.mainId ? null : id)}
          end={
            <>
              {d.pager ? <StudentPager t={t} label={label} prev={at > 0} next={at >= 0 && at < live.length - 1} onFlip={(step) => visibleEngine?.browseBy(step)} /> : null}
              {d.head.back ? <BackToTeacher t={t} onClick={back} /> : null}
            </>
          }
        />
      ) : null}
    </div>
  ) : null;

  const shown: ShownSource | null = !tab
    ? null
    : tab.kind === 'screen'
      ? { kind: 'screen', shareLabel: shareLabel ?? null }
      : tab.media
        ? { kind: 'media', title: tab.title }
        : { kind: 'material', label: subState ? pageLabelOf('material', tab.fileKind, subState.pages, subState.viewPageId, tab.sourcePageCount) : null };
  const onViewInfo = useStageViewInfo(p.onViewInfo, shown, (l) => labelText(l, p.language));
  const viewSlots = { statusSlot: p.statusSlot, noticeSlot: p.noticeSlot, onViewInfo, studentStrip: p.studentStrip, classStrip: p.classStrip, notice: p.notice, pins: p.pins, pinArmed: p.pinArmed };
  const hiddenSlots = { statusSlot: undefined, noticeSlot: undefined, onViewInfo: undefined, studentStrip: undefined, classStrip: undefined, notice: undefined, pins: undefined, pinArmed: false };
  const player = (interactive: boolean) => tab && <MediaStage key={tab.boardId} stage={ctl} tab={tab} side="hs" live interactive={interactive} language={p.language} />;
  const mainOverlay =
    d.main.overlay === 'media' ? (
      player(d.kidActs)
    ) : (
      <>
        {d.main.overlay === 'main' ? <SolutionCard {...p} stage={ctl} state={mainState} t={t} /> : null}
        {p.shareVeil}
        {corner(p.cornerLabel)}
      </>
    );
  const railFrom = d.railToWindow && subEngine && subState ? { engine: subEngine, state: subState, canWrite: subState.canWrite } : null;
  const titleBar = tab ? (
    <div className="stage-win-bar" data-part="stage-win-bar">
      {d.media ? <MediaIcon name="play-circle" /> : <Icon name={FILE_ICONS[fileIcon(tab)] ?? 'ph-book-open'} small />}
      <span title={tab.title}>{tab.title}</span>
    </div>
  ) : null;
  const opened = tab ? s.opened[tab.boardId] : undefined;
  const inserted = d.sub && subState && tab ? insertedSourceOf(subState.pages, subState.viewPageId) : null;
  return (
    // A fragment: the class board's screen stays a direct child of the room's board frame.
    <>
        <BoardStudent
          {...p}
          {...(d.main.slots === 'view' ? viewSlots : hiddenSlots)}
          hidden={d.main.hidden}
          head={d.main.head ? head : undefined}
          pill={undefined}
          shareView={undefined}
          railFrom={railFrom}
          overlay={mainOverlay}
          onEngine={(e) => {
            setMainEngine(e);
            p.onEngine?.(e);
          }}
        />
      {d.sub && opened ? (
        <div key={d.sub.boardId} data-part="stage-source" data-board={d.sub.boardId} data-state="open" data-stage-win={d.inWindow ? '' : undefined} className={d.inWindow ? 'stage-win' : 'stage-sub'} style={d.inWindow ? (winStyle ?? undefined) : { position: 'absolute', inset: 0, zIndex: 2, background: 'var(--kit-bg, #fff)' }}>
          <BoardStudent
            {...p}
            {...(d.sub.slots === 'view' ? viewSlots : hiddenSlots)}
            sync={opened.sync}
            initial={opened.initial}
            source={{ kind: d.sub.screen ? 'screen' : 'material', fileKind: tab!.fileKind, pageCount: tab!.sourcePageCount, title: tab!.title } as BoardStudentProps['source']}
            backgroundUrl={p.tabBackgroundUrl?.(d.sub.boardId) ?? p.backgroundUrl}
            head={d.sub.head === 'title' ? titleBar : head}
            pill={undefined}
            winStyle={d.inWindow}
            shareView={d.sub.screen ? shareView : undefined}
            keysOff={d.sub.keysOff}
            onStage={undefined}
            railFrom={null}
            overlay={
              <>
                {inserted && tab ? <SlideLinkCard t={t} n={inserted.n} name={tab.title} deck={isSlideKind(tab.fileKind)} thumb={opened.initial.pages.find((x) => x.id === inserted.pageId)?.backgroundUrl ?? null} /> : null}
                {p.shareVeil}
                {corner(p.cornerLabel)}
              </>
            }
            onEngine={setSubEngine}
          />
        </div>
      ) : null}
      {d.mediaWindow && tab ? (
        <section className="stage-win" data-part="stage-source" data-board={tab.boardId} data-state="media" data-stage-win="" aria-label={tab.title} style={winStyle ?? undefined}>
          {titleBar}
          <div className="stage-win-body">{player(d.kidActs)}</div>
        </section>
      ) : null}
      {d.placeholder && tab ? (
        <div className={d.inWindow ? 'stage-win' : 'stage-sub'} style={d.inWindow ? (winStyle ?? undefined) : { position: 'absolute', inset: 0, zIndex: 2, background: 'var(--kit-bg, #fff)' }} data-part="stage-source" data-board={tab.boardId} data-state={d.placeholder === 'failed' ? 'failed' : d.placeholder === 'deleted' ? 'deleted' : 'opening'}>
          {d.inWindow ? titleBar : head}
          <TabHold t={t} kind={d.placeholder} name={sourceName(tab.boardId, s.mainId, s.tabs, t)} onRetry={() => ctl.retry(tab.boardId)} />
          {p.children}
        </div>
      ) : null}
    </>
  );
}

/** On a solution page of the class board, the slide it answers, when the student has its tab. */
function SolutionCard(p: { stage: StageController; state: ReturnType<typeof useEngineState>; t: ReturnType<typeof stageT> }) {
  const page = p.state?.pages.find((x) => x.id === p.state?.viewPageId);
  const link = page?.link;
  const tab = link ? p.stage.getState().tabs.find((x) => x.boardId === link.boardId) : undefined;
  const stage = p.stage;
  const ask = useCallback((pageId: string) => stage.linkThumb(pageId), [stage]);
  const thumb = useLinkThumb(link && tab ? page!.id : null, link?.thumb ?? null, ask);
  if (!link || !tab) return null;
  return <SlideLinkCard t={p.t} n={link.sourceIdx} name={tab.title} deck={isSlideKind(tab.fileKind)} thumb={thumb} />;
}
