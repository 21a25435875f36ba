// The slide card over a reviewed solution page, read from the board on view.

import { useSyncExternalStore } from 'react';
import { Icon } from '../../components/icon';
import type { BoardEngine } from '../engine/engine';
import { SlideLinkCard } from '../stage-ui/pieces';
import { stageT } from '../stage-ui/texts';
import { reviewSlideCardOf } from './review-slide-link';
import type { ReviewTab } from './review-tabs';

type EngineView = Pick<BoardEngine, 'subscribe' | 'getState'>;

const noEngine = () => () => undefined;

export function ReviewSlideLink({ engine, tabs, language }: { engine: EngineView | null; tabs: readonly ReviewTab[]; language?: 'VI' | 'EN' }) {
  const state = useSyncExternalStore(engine ? engine.subscribe : noEngine, () => engine?.getState() ?? null);
  const card = state ? reviewSlideCardOf(state.pages, state.viewPageId, tabs) : null;
  if (!card) return null;
  const t = stageT(language);
  if (card.state === 'gone') {
    const label = t('holdDeleted');
    return (
      <div className="stage-card" data-part="slide-link-card" data-state="gone">
        <span className="stage-card-label" title={label}>
          <Icon name="ph-x-circle" small /> {label}
        </span>
      </div>
    );
  }
  return <SlideLinkCard t={t} n={card.n} name={card.name} deck={card.deck} thumb={card.thumb} />;
}
