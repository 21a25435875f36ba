// Another student's work projected to the class, on the teacher's-board tab:
// the band saying whose it is, and the work itself read-only on the page
// the teacher chose, opened while shown and closed when it goes.

import { useEffect, useState } from 'react';
import { Alert } from '../../components/alert';
import { showcaseBandKey } from '../../logic/workspace';
import type { BoardEngine } from '../engine/engine';
import type { ShowcaseInfo } from '../model/types';
import { BoardStudent } from '../screens/BoardStudent';
import type { UiLevel } from '../screens/levels';
import type { BoardSync } from '../sync/board-sync';
import { hasKey } from '../screens/texts';
import { workT } from '../workspace/texts';
import { useShowcaseBoard, type ShowcaseOpener } from './use-showcase-board';
import '../workspace/workspace.css';

const WATCHER = { owner: false };

export interface ShowcaseBandProps {
  text: string;
  stars?: number | null;
}

export function ShowcaseBand({ text, stars }: ShowcaseBandProps) {
  return (
    <div className="work-showcase-band" data-part="showcase-band" role="status">
      <span>{text}</span>
      {stars != null ? <span data-part="showcase-stars">★ {stars}</span> : null}
    </div>
  );
}

/** The band's text in the subject's language, with the youngest level's variant. */
export function showcaseBandText(s: ShowcaseInfo, viewerId: string, ownerName: string | null, level: UiLevel | undefined, language: string): string {
  const t = workT(language);
  const b = showcaseBandKey(s, viewerId, ownerName);
  const keyMap = { wsShowOwnLocked: 'showOwnLocked', wsShowOwn: 'showOwn', wsShowNamed: 'showNamed', wsShowAny: 'showAny' } as const;
  const key = keyMap[b.key];
  const young = level === 'G1_2' && hasKey(t, `${key}_g12`) ? `${key}_g12` : key;
  return t(young, 'vars' in b ? b.vars : undefined);
}

export interface ShowcaseStudentProps {
  showcase: ShowcaseInfo;
  opener: ShowcaseOpener<BoardSync>;
  viewer: { id: string; name: string };
  ownerName: string | null;
  level?: UiLevel;
  language?: 'VI' | 'EN';
  hidden?: boolean;
  ownerStars?: number | null;
}

export function ShowcaseStudent(p: ShowcaseStudentProps) {
  const language = p.language ?? 'VI';
  const t = workT(language);
  const board = useShowcaseBoard(p.showcase.workspaceId, p.opener);
  const [engine, setEngine] = useState<BoardEngine | null>(null);
  const band = showcaseBandText(p.showcase, p.viewer.id, p.ownerName, p.level, language);
  useShowPage(engine, p.showcase.pageId);
  return (
    <section className="work-showcase" data-part="showcase" data-work={p.showcase.workspaceId} data-state={board.status} aria-label={band}>
      <ShowcaseBand text={band} stars={p.ownerName ? p.ownerStars : null} />
      {board.status === 'open' ? (
        <BoardStudent key={p.showcase.workspaceId} sync={board.sync} initial={board.initial} viewer={p.viewer} workspace={WATCHER} level={p.level} language={language} hidden={p.hidden} onEngine={setEngine} assetUrl={board.images?.assetUrl} loadImage={board.images?.loadImage} />
      ) : board.status === 'failed' ? (
        <Alert kind="danger" title={t('showFailed')} />
      ) : (
        <div className="room-loading" role="status" aria-busy="true">
          {t('showLoading')}
        </div>
      )}
    </section>
  );
}

/** The teacher's chosen page, as soon as the engine knows it (it may come before the page itself). */
function useShowPage(engine: BoardEngine | null, pageId: string): void {
  useEffect(() => {
    if (!engine || !pageId) return;
    let done = false;
    const look = () => {
      if (done || !engine.getState().pages.some((x) => x.id === pageId)) return;
      done = true;
      if (engine.getState().viewPageId !== pageId) engine.goPage(pageId);
    };
    look();
    return engine.subscribe(look);
  }, [engine, pageId]);
}
