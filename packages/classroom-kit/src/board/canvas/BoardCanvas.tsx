// One board engine on the screen: the 16:9 frame with the painted figure,
// the touch layer, others' cursors, the view controls, the covers and the
// texts screen readers read instead of the canvas. Painting runs outside
// React (see surface.ts); this component renders for state changes only.

import './board-canvas.css';
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { BoardEngine } from '../engine/engine';
import type { EngineState } from '../engine/types';
import type { Tool } from '../model/vocab';
import { isBoardUnderlayHeld, subscribeBoardUnderlay } from '../underlay-signal/registry';
import { MiniMap } from '../viewui/MiniMap';
import { MathBoxMount } from './math-box-mount';
import { SelectionBar } from '../viewui/SelectionBar';
import { useRecentPhoto } from '../add-image/recent-photo';
import { StudentZoom } from '../viewui/StudentZoom';
import { AUTHOR_TICK_MS, EMPTY_HINT_MS } from './constants';
import { EmptyHint, ErrorCover, LoadingCover } from './covers';
import { RemoteCursors } from './RemoteCursors';
import { DirectLayer } from '../math/direct/DirectLayer';
import { TextLayer } from './text-layer';
import { MathLayer } from '../math/frame/MathLayer';
import { setGpuRendererFactory, type RenderKind } from './renderer-choice';
import { gpuBoardFactory } from '../gpu/board-renderer';
import { boardRenderFlag, gpuCapable } from '../gpu/switches';
import { CanvasSurface, type SurfaceLabels } from './surface';
import { useCanvasText } from './texts';
import { useLatest } from './use-latest';

export interface BoardCanvasProps {
  engine: BoardEngine;
  state: EngineState;
  /** Student sizing: 48 px touch targets. */
  student?: boolean;
  badge?: ReactNode;
  children?: ReactNode;
  aside?: ReactNode;
  onNotYours?: () => void;
  ariaLabel?: string;
  regionLabel?: string;
  /** The screen places zoom, mini map and follow pill outside the frame. */
  viewOutside?: boolean;
  emptyHint?: 'always' | 'entry' | 'off';
  /** Live content under the ink; it takes no touches. */
  underlay?: ReactNode;
  /** A screen-share board: no page background, no GPU renderer. */
  transparent?: boolean;
}

setGpuRendererFactory(gpuBoardFactory);

export function BoardCanvas(props: BoardCanvasProps) {
  const { engine, state, student, badge, children, aside, viewOutside, emptyHint = 'entry', underlay, transparent = false } = props;
  const t = useCanvasText();
  const frame = useRef<HTMLDivElement>(null);
  const figure = useRef<HTMLDivElement>(null);
  const stat = useRef<HTMLCanvasElement>(null);
  const live = useRef<HTMLCanvasElement>(null);
  const touch = useRef<HTMLDivElement>(null);
  const spot = useRef<HTMLDivElement>(null);
  const surface = useRef<CanvasSurface | null>(null);
  const [kind, setKind] = useState<RenderKind>('2d');
  const onNotYours = useLatest(props.onNotYours);
  const photo = useRecentPhoto(engine, state);
  const underHeld = useSyncExternalStore(subscribeBoardUnderlay, () => isBoardUnderlayHeld(frame.current), () => false);
  const imageLoading = t('imageLoading');
  const imageMissing = t('imageMissing');
  const spotSay = t('spotSay');
  const square = t('guideSquare');
  const circle = t('guideCircle');
  const labelsNow = useLatest<SurfaceLabels>({ imageLoading, imageMissing, spot: spotSay, guide: { square, circle } });

  const info = state.pages.find((p) => p.id === state.viewPageId);
  const load = info?.load ?? 'idle';
  const n = engine.pagePosition(state.viewPageId);
  const cover: 'loading' | 'error' | null = load === 'loading' ? 'loading' : load === 'error' ? 'error' : null;
  const writing = state.canWrite && !cover;

  useLayoutEffect(() => {
    const s = new CanvasSurface(
      engine,
      { frame: frame.current!, figure: figure.current!, stat: stat.current!, live: live.current!, touch: touch.current!, spot: spot.current! },
      { transparent, labels: labelsNow.current, underlayHeld: isBoardUnderlayHeld(frame.current), flag: boardRenderFlag(), capable: gpuCapable(), onNotYours: () => onNotYours.current?.(), onRender: setKind },
    );
    surface.current = s;
    s.start();
    return () => {
      surface.current = null;
      s.dispose();
    };
    // A held underlay paints on 2D only: the surface is made again when it changes.
  }, [engine, transparent, underHeld, onNotYours, labelsNow]);
  useEffect(() => surface.current?.setLabels({ imageLoading, imageMissing, spot: spotSay, guide: { square, circle } }), [imageLoading, imageMissing, spotSay, square, circle]);

  // Everything again when the page, the selection or the page's load changes.
  useEffect(() => surface.current?.painter.all(), [state.viewPageId, state.selection, load]);
  useEffect(() => surface.current?.painter.live(), [state.perm.stage, state.options.showAuthors]);
  // Also after the surface is made again.
  useEffect(() => surface.current?.setCursor(writing), [writing, state.tool, state.color, state.hlColor, state.size, engine, transparent, underHeld]);

  // Author tags fade on the live layer.
  const tagsTicking = state.options.showAuthors || state.perm.stage !== '';
  useEffect(() => {
    if (!tagsTicking) return;
    const h = setInterval(() => surface.current?.painter.live(), AUTHOR_TICK_MS);
    return () => clearInterval(h);
  }, [tagsTicking]);

  useHandRevert(engine, state);

  // The lift made for the formula keyboard goes once nothing is edited.
  const editing = state.textEdit !== null || state.mathEdit !== null;
  useEffect(() => {
    if (!editing && engine.mathLift > 0) engine.setMathLift(0);
  }, [engine, editing]);
  const hint = useEmptyHint(engine, state, emptyHint, load === 'ready');

  const mathList = engine.mathOnPage(state.viewPageId);
  const strokes = engine.inkCount(state.viewPageId);
  let figureLabel = props.ariaLabel ?? t('figure', { n, count: strokes });
  if (mathList.length > 0) figureLabel += t('figureMath', { count: mathList.length });

  const classes = ['board'];
  if (writing) classes.push(`board--${state.tool}`);
  if (transparent) classes.push('board--share');
  if (underHeld) classes.push('board--under');
  if (student) classes.push('board--student');
  const dataState = load === 'loading' ? 'sending' : load === 'error' ? 'error' : state.canWrite ? 'default' : 'disabled';

  return (
    <>
      <button type="button" className="board-skip" onClick={() => frame.current?.focus()}>
        {t('skip')}
      </button>
      <div
        ref={frame}
        className={classes.join(' ')}
        tabIndex={-1}
        role="region"
        aria-label={props.regionLabel ?? t('region')}
        data-state={dataState}
        data-zoomed={state.viewUi.zoomed || undefined}
      >
        {/* The frame's rounded clip, on a box of its own: see board-canvas.css. */}
        <div className="board__clip">
          {underlay && <div className="board__underlay">{underlay}</div>}
          <div ref={figure} className="board__figure" role="img" aria-label={figureLabel} data-render={kind}>
            <canvas ref={stat} className="board__layer board__layer--static" />
            <canvas ref={live} className="board__layer board__layer--live" />
          </div>
          {mathList.length > 0 && (
            <ul className="sr-only" aria-label={t('mathList')}>
              {mathList.map((m, i) => (
                <li key={i}>{t('mathItem', { text: m.text || m.latex })}</li>
              ))}
            </ul>
          )}
          {state.mathFailed && mathList.length > 0 && <p className="board__math-note">{t('mathFailed')}</p>}
          <div ref={touch} className="board__touch" />
          <div ref={spot} className="bspot-live sr-only" aria-live="polite" />
          <RemoteCursors engine={engine} state={state} />
          {!cover && state.textEdit !== null && <TextLayer engine={engine} state={state} t={t} />}
          {!cover && state.mathEdit?.direct && <DirectLayer engine={engine} state={state} />}
          {!cover && (state.mathEdit !== null || state.mathUnsaved.length > 0) && <MathLayer engine={engine} state={state} student={!!student} />}
          {!cover && <SelectionBar engine={engine} state={state} photo={photo} />}
          {!cover && <MathBoxMount engine={engine} state={state} student={!!student} frame={frame.current} />}
          {badge && <div className="board__badge">{badge}</div>}
          {!cover && !viewOutside && (
            <>
              <StudentZoom engine={engine} state={state} />
              <MiniMap engine={engine} state={state} />
            </>
          )}
          {cover === 'loading' && <LoadingCover t={t} n={n} />}
          {cover === 'error' && <ErrorCover t={t} onRetry={() => engine.retryPage()} />}
          {!cover && hint && <EmptyHint t={t} />}
          {children}
        </div>
      </div>
      {aside}
    </>
  );
}

/** The hand tool only makes sense zoomed: back at fit, the tool before it returns. */
function useHandRevert(engine: BoardEngine, state: EngineState): void {
  const before = useRef<Tool>('pen');
  if (state.tool !== 'hand') before.current = state.tool;
  const { ready, zoomed } = state.viewUi;
  useEffect(() => {
    if (!ready || zoomed || state.tool !== 'hand') return;
    const back = before.current;
    if (!engine.setTool(back) || engine.getState().tool === 'hand') engine.setTool('pen');
  }, [engine, ready, zoomed, state.tool]);
}

/** Teachers only: a hint on an empty page for 3 s ("entry": once, when the board opens). */
function useEmptyHint(engine: BoardEngine, state: EngineState, mode: 'always' | 'entry' | 'off', ready: boolean): boolean {
  const [shown, setShown] = useState(false);
  const shownOnce = useRef(false);
  const empty = ready && engine.objectCount(state.viewPageId) === 0;
  const wanted = state.isTeacher && mode !== 'off' && empty;
  useEffect(() => {
    if (!wanted || (mode === 'entry' && shownOnce.current)) return;
    shownOnce.current = true;
    setShown(true);
    const h = setTimeout(() => setShown(false), EMPTY_HINT_MS);
    return () => clearTimeout(h);
  }, [wanted, mode, state.viewPageId]);
  return shown && empty;
}

