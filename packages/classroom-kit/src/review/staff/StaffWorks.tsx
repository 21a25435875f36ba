// The works and groups tabs for staff: every student A→Z with the first
// page of their work (or a card without work, out of the Tab order), the
// viewer stepping to the previous and next student with work; and the
// groups of each round to choose from.

import { useMemo, useState } from 'react';
import { Button, StatusPill } from '../../components/index';
import { Dialog } from '../../components/dialog';
import { useReviewT } from '../../i18n/language';
import { givenName } from '../../logic/names';
import { byGivenName } from '../logic';
import { clock } from '../../logic/time';
import { itemTitle, PageStrip, Thumb } from '../ReviewParts';

const timeOf = (iso: string | null | undefined) => {
  const ms = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(ms) ? clock(ms) : '—';
};
import type { ReviewItem, TabData } from '../types';

export interface RosterName {
  studentId: string;
  displayName: string;
}

export function StaffWorksTab({ data, roster, openWorkId, onOpenWork, onCloseWork }: { data: TabData; roster: readonly RosterName[]; openWorkId?: string | null; onOpenWork?: (name: string) => void; onCloseWork?: () => void }) {
  const t = useReviewT();
  const [own, setOwn] = useState<string | null>(null);
  const open = onOpenWork ? (openWorkId ?? null) : own;
  const pagesOf = useMemo(() => {
    const m = new Map<string, ReviewItem[]>();
    for (const it of data.items.filter((i) => i.kind === 'WORKSPACE')) m.set(it.ownerName ?? '', [...(m.get(it.ownerName ?? '') ?? []), it]);
    return m;
  }, [data.items]);
  const names = useMemo(() => {
    const all = new Set([...roster.map((r) => r.displayName), ...pagesOf.keys()]);
    return [...all].filter(Boolean).sort(byGivenName);
  }, [roster, pagesOf]);
  const withWork = names.filter((n) => pagesOf.has(n));
  if (withWork.length === 0) return <p className="rv-empty">{t('worksEmpty')}</p>;
  const openIt = (n: string | null) => (n === null ? (onCloseWork ? onCloseWork() : setOwn(null)) : onOpenWork ? onOpenWork(n) : setOwn(n));
  const at = open ? withWork.indexOf(open) : -1;
  return (
    <div className="rv-works" data-part="review-works">
      <div className="rv-work-grid">
        {names.map((n) => {
          const pages = pagesOf.get(n);
          return pages ? (
            <button key={n} type="button" className="rv-work-card" data-part="review-work" onClick={() => openIt(n)}>
              <Thumb item={pages[0]!} title={n} />
            </button>
          ) : (
            <div key={n} className="rv-work-card" data-part="review-work" data-state="none" aria-disabled="true">
              <span className="rv-thumb-title">{n}</span>
              <span className="rv-note">{t('noWork')}</span>
            </div>
          );
        })}
      </div>
      {open && at >= 0 ? (
        <Dialog
          title={t('workOf', { name: open })}
          className="rv-work-dialog"
          onCancel={() => openIt(null)}
          actions={
            <>
              <Button variant="secondary" onClick={() => openIt(null)}>
                {t('close')}
              </Button>
              <Button variant="ghost" icon="ph-caret-left" disabled={at === 0} onClick={() => openIt(withWork[at - 1]!)}>
                {t('prevStudent')}
              </Button>
              <Button variant="ghost" icon="ph-caret-right" iconAfter disabled={at === withWork.length - 1} onClick={() => openIt(withWork[at + 1]!)}>
                {t('nextStudent')}
              </Button>
            </>
          }
        >
          <StatusPill icon="ph-eye">{t('viewOnly')}</StatusPill>
          <PageStrip key={open} items={pagesOf.get(open)!} titleOf={(it) => itemTitle(t, it)} />
        </Dialog>
      ) : null}
    </div>
  );
}

export function StaffGroupsTab({ data }: { data: TabData }) {
  const t = useReviewT();
  const rounds = data.groupRounds.filter((r) => r.groups.length > 0);
  const [roundAt, setRoundAt] = useState(0);
  const [groupAt, setGroupAt] = useState(0);
  const round = rounds[Math.min(roundAt, rounds.length - 1)];
  if (!round) return <p className="rv-empty">{t('groupEmpty')}</p>;
  const group = round.groups[Math.min(groupAt, round.groups.length - 1)]!;
  const works = data.items
    .filter((i) => i.kind === 'GROUP_BOARD' && i.groupRunNo === round.roundNo && i.groupId === group.groupId)
    .sort((a, b) => (a.seqInGroup ?? 0) - (b.seqInGroup ?? 0));
  return (
    <div className="rv-groups" data-part="review-groups">
      <div className="rv-rounds" role="group">
        {rounds.map((r, i) => (
          <Button key={r.roundNo} variant={r === round ? 'primary' : 'secondary'} aria-pressed={r === round} onClick={() => (setRoundAt(i), setGroupAt(0))}>
            {t('round', { n: r.roundNo, time: `${timeOf(r.startedAt)}–${timeOf(r.endedAt)}` })}
          </Button>
        ))}
      </div>
      <div className="rv-materials">
        <ul className="rv-material-list">
          {round.groups.map((g, i) => (
            <li key={g.groupId}>
              <button type="button" className="rv-material" aria-current={g === group ? 'true' : undefined} onClick={() => setGroupAt(i)}>
                <span>
                  <strong>{g.label}</strong> {t('groupCounts', { members: g.memberNames.length, works: g.workCount })}
                  <br />
                  <small>{g.memberNames.map((n) => givenName(n, true)).join(', ')}</small>
                </span>
              </button>
            </li>
          ))}
        </ul>
        <PageStrip key={`${round.roundNo}-${group.groupId}`} items={works} caption={group.label} empty={t('groupEmpty')} />
      </div>
    </div>
  );
}

