// The student's tool column at the board's left edge. Every control calls
// the engine; the column keeps only which pop-up is open. It re-renders
// only when what it shows changes, never per stroke or per sync counter.

import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Spinner } from '../../components/spinner';
import { TOOL_RAIL } from '../../components/icon-tooltips';
import { levelAttr, type UiLevel } from '../screens/levels';
import type { Translate } from '../screens/texts';
import { textModeOf, type ToolbarEngine, type ToolbarState } from './engine-port';
import { MathGlyph, ShapeButtonGlyph, ToolGlyph } from './glyphs';
import { InkFace, InkPop } from '../components/ink-pop';
import { inkButtonName } from './ink-names';
import { moveRailFocus, useDismiss, useRailPops } from '../rail-pop/pops';
import { ShapePicker } from '../shape-picker/ShapePicker';
import { shapeLabel } from './shapes';
import { columnItems, type ColumnItem } from './tool-list';
import './toolbar.css';

export interface StudentToolbarProps {
  engine: ToolbarEngine;
  state: ToolbarState;
  level: UiLevel;
  t: Translate;
  /** Buttons placed after the shape button. */
  extra?: ReactNode;
  /** Tooltips show the keys (default true). */
  shortcuts?: boolean;
  /** Group boards have no image button. */
  noImage?: boolean;
  userAgent?: string;
}

type Pop = 'ink' | 'shape' | null;

const RAIL_SEL = TOOL_RAIL.slice(1, -1);

function StudentToolbarInner({ engine, state: s, level, t, extra, shortcuts = true, noImage = false, userAgent }: StudentToolbarProps) {
  const [open, setOpen] = useState<Pop>(null);
  const rail = useRef<HTMLDivElement>(null);
  const file = useRef<HTMLInputElement>(null);
  const close = useCallback(() => setOpen(null), []);
  useRailPops(rail, open);
  useDismiss(open !== null, rail, close);

  // The formula keyboard follows the level.
  useEffect(() => engine.setMathLevel?.(level), [engine, level]);
  // The formula module is fetched on the formula button's first press, not
  // for every board: the tool is taken once it is ready.
  const [mathWanted, setMathWanted] = useState(false);
  useEffect(() => {
    if (!mathWanted || !s.mathOn) return;
    setMathWanted(false);
    engine.pickTool('math');
  }, [engine, mathWanted, s.mathOn]);
  useEffect(() => {
    if (s.mathFailed) setMathWanted(false);
  }, [s.mathFailed]);

  // No image button where the engine cannot place an image: a chooser that does nothing is worse.
  const imageOff = noImage || typeof engine.insertImage !== 'function';
  const items = useMemo(() => {
    // While a formula is open, undo and redo step the formula, whatever the board holds.
    const shown = engine.historyOf ? { ...s, ...engine.historyOf(s) } : s;
    return columnItems(t, shown, { level, shortcuts, noImage: imageOff, extra: extra != null, userAgent, mathLoading: mathWanted });
  }, [engine, t, s, level, shortcuts, imageOff, extra, userAgent, mathWanted]);
  // One tab stop: the held tool, else the first button.
  const tabTool = items.some((i) => i.kind === 'tool' && i.pressed) || (s.tool === 'shape' && items.some((i) => i.kind === 'shape'));
  let firstTaken = false;
  const stop = (pressed: boolean) => {
    if (tabTool ? pressed : !firstTaken) {
      firstTaken = true;
      return 0;
    }
    return -1;
  };

  const take = (it: Extract<ColumnItem, { kind: 'tool' }>) => {
    setOpen(null);
    if (it.disabled) return;
    if (it.tool === 'math' && !s.mathOn) {
      engine.warmMath?.();
      setMathWanted(true);
      return;
    }
    if (it.tool === 'math' && s.tool === 'text' && engine.insertMathHere) {
      engine.insertMathHere();
      return;
    }
    engine.pickTool(it.tool);
  };
  const openShape = () => {
    if (open === 'shape') return setOpen(null);
    // A shape picked before is taken again at once.
    if (s.shapePicked && s.tool !== 'shape') engine.setShape(s.shape);
    setOpen('shape');
  };
  const text = textModeOf(s) !== null;
  const inkName = inkButtonName(t, {
    ink: s.tool === 'highlight' && !text ? (s.hlColor ?? s.color) : s.color,
    size: s.size,
    fontSize: s.fontSize,
    bold: s.bold,
    italic: s.italic,
    chalk: !!s.chalk,
    text,
  });
  const editing = s.textEdit !== null || s.mathEdit !== null;

  return (
    <div
      ref={rail}
      className="bst-rail"
      role="toolbar"
      aria-orientation="vertical"
      aria-label={t('toolsName')}
      data-ui-level={levelAttr(level)}
      {...{ [RAIL_SEL]: '' }}
      // A press in the column keeps focus in the text box or formula being edited.
      onPointerDown={(e) => {
        if (editing && !(e.target as Element).closest('input')) e.preventDefault();
      }}
      onMouseDown={(e) => {
        if (editing) e.preventDefault();
      }}
      onKeyDown={(e) => {
        const pop = (e.target as Element).closest<HTMLElement>('[data-rail-pop]');
        moveRailFocus(e, pop ?? e.currentTarget);
      }}
    >
      {items.map((it) => {
        switch (it.kind) {
          case 'tool':
            return (
              <button
                key={it.tool}
                type="button"
                className="bst-tool"
                data-tool={it.tool}
                aria-label={it.label}
                title={it.title}
                aria-pressed={it.pressed}
                aria-disabled={it.disabled || undefined}
                aria-busy={it.busy || undefined}
                tabIndex={stop(it.pressed)}
                onClick={() => take(it)}
              >
                {it.busy ? <Spinner small /> : it.tool === 'math' ? <MathGlyph young={level === 'G1_2'} /> : <ToolGlyph name={it.tool} />}
                <span className="bst-label">{it.label}</span>
              </button>
            );
          case 'image':
            return (
              <button
                key="image"
                type="button"
                className="bst-tool"
                data-tool="image"
                aria-label={it.busy ? it.title : it.label}
                title={it.title}
                aria-busy={it.busy || undefined}
                tabIndex={stop(false)}
                onClick={() => {
                  setOpen(null);
                  file.current?.click();
                }}
              >
                {it.busy ? <Spinner small /> : <ToolGlyph name="image" />}
                <span className="bst-label">{it.label}</span>
              </button>
            );
          case 'shape':
            return (
              <div key="shape" className="bst-slot">
                <button
                  type="button"
                  className="bst-tool"
                  data-tool="shape"
                  data-rail-opens="shape"
                  aria-label={s.shapePicked ? `${it.label}: ${shapeLabel(t, s.shape, s.shape === 'regular_polygon' ? s.sides : undefined)}` : it.label}
                  title={it.label}
                  aria-pressed={it.pressed}
                  aria-expanded={open === 'shape'}
                  aria-haspopup="dialog"
                  tabIndex={stop(it.pressed)}
                  onClick={openShape}
                >
                  <ShapeButtonGlyph picked={s.shapePicked} kind={s.shape} sides={s.sides} />
                  <span className="bst-label">{it.label}</span>
                </button>
                {open === 'shape' && <ShapePicker t={t} engine={engine} state={s} close={close} />}
              </div>
            );
          case 'extra':
            return (
              <div key="extra" className="bst-extra">
                {extra}
              </div>
            );
          case 'sep':
            return <hr key={`sep-${it.id}`} className="bst-sep" aria-hidden="true" />;
          case 'ink':
            return (
              <div key="ink" className="bst-slot">
                <button
                  type="button"
                  className="bst-tool bst-ink"
                  data-rail-opens="ink"
                  aria-label={inkName}
                  title={inkName}
                  aria-expanded={open === 'ink'}
                  aria-haspopup="dialog"
                  tabIndex={stop(false)}
                  onClick={() => setOpen(open === 'ink' ? null : 'ink')}
                >
                  <InkFace engine={engine} state={s} />
                  <span className="bst-label">{it.label}</span>
                </button>
                {open === 'ink' && <InkPop t={t} engine={engine} state={s} close={close} userAgent={userAgent} />}
              </div>
            );
          case 'undo':
          case 'redo':
            return (
              <button
                key={it.kind}
                type="button"
                className="bst-tool"
                data-tool={it.kind}
                aria-label={it.label}
                title={it.title}
                disabled={it.disabled}
                tabIndex={stop(false)}
                onClick={() => {
                  setOpen(null);
                  if (it.kind === 'undo') engine.undoOnce();
                  else engine.redoOnce();
                }}
              >
                <ToolGlyph name={it.kind} />
                <span className="bst-label">{it.label}</span>
              </button>
            );
        }
      })}
      {!imageOff && (
        <input
          ref={file}
          type="file"
          accept="image/png,image/jpeg"
          hidden
          tabIndex={-1}
          onChange={(e) => {
            const f = e.currentTarget.files?.[0];
            e.currentTarget.value = '';
            if (f) engine.insertImage?.(f);
          }}
        />
      )}
    </div>
  );
}

/** The state fields the column shows; any other change leaves it alone. */
export const TOOLBAR_FIELDS = [
  'tool',
  'shape',
  'sides',
  'shapePicked',
  'color',
  'hlColor',
  'size',
  'fontSize',
  'bold',
  'italic',
  'dashed',
  'canUndo',
  'canRedo',
  'canLaser',
  'mathOn',
  'mathFailed',
  'uploading',
  'viewLocked',
  'textStyle',
  'chalk',
] as const satisfies readonly (keyof ToolbarState)[];

function sameShown(a: ToolbarState, b: ToolbarState): boolean {
  if (a === b) return true;
  for (const k of TOOLBAR_FIELDS) {
    const x = a[k];
    const y = b[k];
    if (x === y) continue;
    if (k === 'textStyle' && x && y && (x as { scope: string }).scope === (y as { scope: string }).scope) continue;
    return false;
  }
  // Only whether a text or formula is edited (and the formula lost), and whether anything is selected, matter here.
  return (
    (a.textEdit === null) === (b.textEdit === null) &&
    (a.mathEdit === null) === (b.mathEdit === null) &&
    !!a.mathEdit?.lost === !!b.mathEdit?.lost &&
    (a.selection.length > 0) === (b.selection.length > 0) &&
    a.viewUi.zoomed === b.viewUi.zoomed &&
    a.viewUi.locked === b.viewUi.locked &&
    a.viewUi.role === b.viewUi.role &&
    a.viewUi.mode === b.viewUi.mode
  );
}

export const StudentToolbar = memo(StudentToolbarInner, (a, b) => {
  return (
    a.engine === b.engine &&
    a.level === b.level &&
    a.t === b.t &&
    a.extra === b.extra &&
    a.shortcuts === b.shortcuts &&
    a.noImage === b.noImage &&
    a.userAgent === b.userAgent &&
    sameShown(a.state, b.state)
  );
});
