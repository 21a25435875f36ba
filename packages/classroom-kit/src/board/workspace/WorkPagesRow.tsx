// The bottom row of the student's own work: the full page strip with its
// pages panel (add, delete, the page's background) and the zoom menu after
// it. Deleting asks first; a new page or background that cannot be sent
// says so.

import { useState, type ReactNode } from 'react';
import { ConfirmDialog } from '../../components/RoomPanels';
import type { Background } from '../model/background';
import { PageStrip } from '../pages-strip/PageStrip';
import type { Translate } from '../screens/texts';
import { workStripOf, workWritable, type WorkPage } from './work-strip';

export interface WorkPagesEngine {
  goPage(id: string): void;
  addPage(background?: Background): Promise<unknown>;
  deletePage(id: string): Promise<void>;
  setBackground(background: Background, pageId: string): Promise<void>;
}

export interface WorkPagesRowProps {
  engine: WorkPagesEngine;
  pages: readonly (WorkPage & { thumb: string | null; load: 'idle' | 'loading' | 'ready' | 'error'; title?: string; ratio?: number; thumbWait?: boolean })[];
  viewPageId: string;
  facts: { closed: boolean; canWrite: boolean; queueFull: boolean };
  /** Board texts (the strip) and work texts (the question). */
  t: Translate;
  wt: Translate;
  /** A command that could not be carried out. */
  onFailed(): void;
  /** After the strip: the zoom menu. */
  end?: ReactNode;
}

export function WorkPagesRow(p: WorkPagesRowProps) {
  const strip = workStripOf(p.pages, workWritable(p.facts));
  const [asking, setAsking] = useState<{ id: string; n: number } | null>(null);
  const fail = (r: Promise<unknown>) => void r.catch(p.onFailed);
  const onDelete = (id: string) => {
    const n = strip.pages.findIndex((x) => x.id === id) + 1;
    if (n > 0) setAsking({ id, n });
  };
  return (
    <>
      <PageStrip
        t={p.t}
        pages={strip.pages}
        currentId={p.viewPageId}
        canAdd={strip.canAdd}
        onGo={(id) => p.engine.goPage(id)}
        onAdd={() => fail(p.engine.addPage())}
        onDelete={strip.canDelete ? onDelete : undefined}
        onBackground={(b) => fail(p.engine.setBackground(b, p.viewPageId))}
        end={p.end}
      />
      {asking ? (
        <ConfirmDialog
          icon="ph-trash"
          title={p.wt('delPageQ', { n: asking.n })}
          text={p.wt('delPageText')}
          goLabel={p.wt('delPageGo')}
          busyLabel={p.wt('delPageBusy')}
          safeLabel={p.wt('delPageKeep')}
          danger
          student
          onGo={async () => {
            // The board itself says why a delete did not go through.
            await p.engine.deletePage(asking.id).catch(() => {});
            setAsking(null);
          }}
          onSafe={() => setAsking(null)}
        />
      ) : null}
    </>
  );
}
