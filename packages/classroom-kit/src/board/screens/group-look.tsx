// A group's board as its members see it: which tool column it shows, its
// name, and the page strip with the teacher's pages first. The room hands
// the texts in; the board screen only places them.

import { useEffect, type ReactNode } from 'react';
import type { BoardEngine } from '../engine/engine';
import type { EngineState } from '../engine/types';
import { ToolGlyph } from '../student-ui/glyphs';
import { PageStrip } from '../pages-strip/PageStrip';
import type { Translate } from './texts';
import { stripPageOf } from '../pages-strip/strip-logic';

export interface GroupBoardLook {
  /** The group's board is the class's stage: pages turn for everyone, the laser points, nothing is edited. */
  presenting: boolean;
  /** The group is over: the board says so (not while it is presented). */
  ended: boolean;
  /** The board only looks (an ended group's board, one presented). */
  readOnly: boolean;
  /** The pages the teacher sent, first in the strip in their order. */
  teacherPageIds: readonly string[];
  texts: {
    /** The canvas's name for page n. */
    aria(n: number): string;
    laser: string;
    notMine: string;
    pager: string;
    attachPage: string;
    ended: string;
  };
}

export type GroupColumn = 'tools' | 'laser' | 'none';

/** Writable: the student's tools; presented with the laser allowed: the laser alone; else nothing. */
export function groupColumnOf(s: { writable: boolean; presenting: boolean; canLaser: boolean }): GroupColumn {
  if (s.presenting) return s.canLaser ? 'laser' : 'none';
  return s.writable ? 'tools' : 'none';
}

/** The viewed page has not loaded: the tool column stands but takes no input. */
export function groupColumnHeld(state: Pick<EngineState, 'pages' | 'viewPageId'>): boolean {
  return state.pages.find((x) => x.id === state.viewPageId)?.load !== 'ready';
}

/**
 * The engine follows the look: presented, its pages turn for the class and
 * the laser points; presented or only looked at, it takes no edit at all.
 */
export function useGroupEngineModes(engine: BoardEngine, look: GroupBoardLook | null): void {
  const presenting = !!look?.presenting;
  const locked = !!look && (look.readOnly || look.presenting);
  useEffect(() => {
    if (!presenting) return;
    engine.setPresenting(true);
    return () => engine.setPresenting(false);
  }, [engine, presenting]);
  useEffect(() => {
    if (!locked) return;
    engine.setReadOnly(true);
    return () => engine.setReadOnly(false);
  }, [engine, locked]);
}

/** The strip: the teacher's pages in their order, then the group's own pages in the board's order. */
export function pageStripOf<P extends { id: string }>(pages: readonly P[], teacherIds: readonly string[]): P[] {
  const byId = new Map(pages.map((p) => [p.id, p]));
  const sent = teacherIds.map((id) => byId.get(id)).filter((p): p is P => !!p);
  const taken = new Set(sent.map((p) => p.id));
  return [...sent, ...pages.filter((p) => !taken.has(p.id))];
}

export function GroupLaser({ engine, state, label, held }: { engine: BoardEngine; state: EngineState; label: string; held: boolean }) {
  const on = state.tool === 'laser';
  return (
    <div className="bst-rail-slot" data-part="group-laser-column" data-held={held ? '' : undefined} inert={held}>
      <div className="bst-rail" role="toolbar" aria-orientation="vertical" aria-label={label}>
        <button type="button" className="bst-tool" data-part="group-laser" aria-label={label} title={label} aria-pressed={on} onClick={() => engine.setTool(on ? 'select' : 'laser')}>
          <ToolGlyph name="laser" />
          <span className="bst-label">{label}</span>
        </button>
      </div>
    </div>
  );
}

export function GroupPages({ engine, state, look, t, end }: { engine: BoardEngine; state: EngineState; look: GroupBoardLook; t: Translate; end?: ReactNode }) {
  const pages = pageStripOf(state.pages.filter((x) => !x.deleted), look.teacherPageIds);
  const onSent = look.teacherPageIds.includes(state.viewPageId);
  return (
    <nav className="bst-group-pages" aria-label={onSent ? `${look.texts.pager} · ${look.texts.attachPage}` : look.texts.pager} data-part="group-pages">
      <PageStrip
        t={t}
        student
        pages={pages.map(stripPageOf)}
        currentId={state.viewPageId}
        onGo={(id) => engine.goPage(id)}
        end={end}
      />
    </nav>
  );
}
