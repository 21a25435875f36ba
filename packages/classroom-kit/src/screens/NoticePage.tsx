// The page a student sees once their stay in the class has ended: the lesson
// is over, they moved to another device, the connection was lost for too
// long (with the board held open when it was), or the teacher removed them.

import type { ReactNode } from 'react';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { Icon } from '../components/icon';
import { Spinner } from '../components/spinner';
import { StatusPill } from '../components/status-pill';
import { RoomLanguageProvider, useRoomT, type Lookup, type RoomLanguage } from '../i18n/language';
import {
  endedLine,
  endedTitleKey,
  levelKey,
  shownStars,
  STAR_REASON_KEYS,
  type AgeBandLike,
  type CopyLevel,
  type QuizLine,
  type RemovedState,
  type StarsLike,
} from '../logic/notice-page';
import { DEVICE_NAME_MAX, clipText, clipTitle } from '../logic/clip-text';

export type NoticeKind = 'ended' | 'switched' | 'lost' | 'removed';

export interface RemovedCard {
  state: RemovedState;
  offline: boolean;
  rejoining: boolean;
  onRejoin(): void;
  /** The rejoin ask failed on the network or the server: shown with a retry, not as an expired pass. */
  failed: boolean;
}

export interface NoticePageProps {
  language: RoomLanguage | null;
  audience: 'student';
  kind: NoticeKind;
  subjectName: string;
  className: string;
  /** When the lesson ended, else when the page opened. */
  endedAt: number;
  deviceLabel?: string | null;
  otherTab?: boolean;
  /** Links to My classes and Saved work; none for kind `ended` or a link session. */
  appBar?: { onHome(): void; onSaved(): void } | null;
  onHome(): void;
  /** A link session has no home. */
  noHome?: boolean;
  /** Switched texts for a link session. */
  link?: boolean;
  onRejoin?(): void;
  rejoining?: boolean;
  /** The come-back ask is under way on the lost page. */
  asking?: boolean;
  boardOnline?: boolean;
  /** Strokes drawn offline could not be sent before the end. */
  lostOffline?: boolean;
  level: CopyLevel | null;
  ageBand: AgeBandLike;
  nextWhen: string | null;
  myStars: StarsLike | null;
  myQuiz: QuizLine | null;
  removed?: RemovedCard | null;
  /** The session board kept alive on the lost page. */
  heldBoard?: ReactNode;
  clockOf(ms: number): string;
}

export function NoticePage(p: NoticePageProps) {
  return (
    <RoomLanguageProvider language={p.language ?? 'VI'}>
      <NoticeBody {...p} />
    </RoomLanguageProvider>
  );
}

function NoticeBody(p: NoticePageProps) {
  const t = useRoomT();
  const tl: Lookup = (key, o) => t(levelKey(key, p.level), o);
  const bar = p.kind !== 'ended' && !p.noHome && p.appBar ? <AppBar t={t} {...p.appBar} /> : null;
  const home = p.noHome ? null : (variant: 'primary' | 'secondary' | 'ghost') => (
    <Button variant={variant} student onClick={p.onHome}>
      {t('backHome')}
    </Button>
  );

  if (p.kind === 'lost' && p.heldBoard) return <HeldBoard {...p} t={t} tl={tl} bar={bar} home={home} />;

  return (
    <main
      className="np kit-page min-w-0 wrap-anywhere"
      // The removed screen is a blocked screen; the others end the stay.
      data-screen={p.kind === 'removed' ? 'blocked' : 'notice'}
      data-block={p.kind === 'removed' ? 'REMOVED' : undefined}
      data-notice={p.kind}
      data-level={p.level ?? undefined}
      data-age-band={p.ageBand ?? undefined}
    >
      {bar}
      <div className="np-body">
      <section className="np-card kit-card" data-tone={p.kind === 'removed' && p.removed?.state === 'readmitted' ? 'success' : undefined}>
        {p.kind === 'ended' ? <Ended {...p} t={t} /> : null}
        {p.kind === 'switched' ? <Switched {...p} t={t} /> : null}
        {p.kind === 'lost' ? (
          <>
            <NoticeArt art="wifi-off" />
            <h1 className="np-title">{tl('lostT')}</h1>
            <p className="np-text">{p.asking ? t('rejoinWaiting') : t('lostText')}</p>
            <div className="np-actions">
              <Button variant="primary" student busy={p.rejoining} busyLabel={t('joiningClass')} onClick={p.onRejoin}>
                {t('rejoin')}
              </Button>
              {home?.('secondary')}
            </div>
          </>
        ) : null}
        {p.kind === 'removed' && p.removed ? <Removed card={p.removed} t={t} tl={tl} home={home} /> : null}
        {p.kind === 'ended' || p.kind === 'switched' ? <div className="np-actions">{home?.('primary')}</div> : null}
      </section>
      </div>
    </main>
  );
}

const ART: Record<string, string> = {
  'wifi-off': 'ph-wifi-slash',
  wave: 'ph-hand-waving',
  door: 'ph-door',
  'door-open': 'ph-door-open',
  hourglass: 'ph-hourglass',
  switched: 'ph-monitor',
};

/** The card's picture: one drawing in a tinted circle. */
function NoticeArt({ art }: { art: keyof typeof ART }) {
  return (
    <span className="np-icon" data-icon={art} aria-hidden="true">
      <Icon name={ART[art]!} />
    </span>
  );
}

function AppBar({ t, onHome, onSaved }: { t: Lookup; onHome(): void; onSaved(): void }) {
  return (
    <nav className="np-bar kit-topbar">
      <Button variant="ghost" student icon="ph-arrow-left" onClick={onHome}>
        {t('back')}
      </Button>
      <Button variant="ghost" student onClick={onSaved}>
        {t('svTitle')}
      </Button>
    </nav>
  );
}

function Ended(p: NoticePageProps & { t: Lookup }) {
  const { t } = p;
  const stars = shownStars(p.myStars);
  const line = endedLine(p.ageBand, p.nextWhen);
  const little = p.ageBand === 'LITTLE';
  return (
    <>
      <NoticeArt art={p.lostOffline ? 'door' : 'wave'} />
      <h1 className="np-title">{t(endedTitleKey(p.ageBand))}</h1>
      {line === 'next' ? <p className="np-text" data-line="next">{t('starNextSession', { next: p.nextWhen })}</p> : null}
      {line === 'endedAt' ? (
        <p className="np-text" data-line="ended-at">{t('endedTextHs', { subject: clipTitle(p.subjectName), cls: clipTitle(p.className), t: p.clockOf(p.endedAt) })}</p>
      ) : null}
      {stars ? (
        <div className="np-stars" data-stars={stars.myCount}>
          <p className="np-star-row" aria-hidden="true">
            {Array.from({ length: stars.myCount }, (_, i) => (
              <Icon key={i} name="ph-star-fill" className="np-star" />
            ))}
          </p>
          <p className="np-stars-title">{t(little ? 'starEndedHsLittle' : 'starEndedHs', { count: stars.myCount })}</p>
          {stars.mine.length > 0 ? (
            <ul className="np-reasons">
              {stars.mine.map((s) => (
                <li key={s.id}>{STAR_REASON_KEYS[s.reason] ? t(STAR_REASON_KEYS[s.reason]!) : null}</li>
              ))}
            </ul>
          ) : null}
        </div>
      ) : null}
      {p.myQuiz ? <p className="np-text" data-line="quiz">{t(little ? 'starEndedQuizLittle' : 'starEndedQuiz', { ...p.myQuiz, title: clipTitle(p.myQuiz.title) })}</p> : null}
      {p.lostOffline ? <Alert kind="warning" title={t('bEndedLost')} /> : null}
    </>
  );
}

function Switched(p: NoticePageProps & { t: Lookup }) {
  const { t } = p;
  if (p.otherTab) {
    return (
      <>
        <NoticeArt art="switched" />
        <h1 className="np-title">{t('switchedTabT')}</h1>
        <p className="np-text">{t(p.link ? 'switchedTabTextLink' : 'switchedTabText')}</p>
      </>
    );
  }
  const key = `switchedText${p.deviceLabel ? '' : 'NoDevice'}${p.link ? 'Link' : ''}`;
  return (
    <>
      <NoticeArt art="switched" />
      <h1 className="np-title">{t('switchedT')}</h1>
      <p className="np-text">{t(key, { device: clipText(p.deviceLabel, DEVICE_NAME_MAX) })}</p>
    </>
  );
}

function Removed({ card, t, tl, home }: { card: RemovedCard; t: Lookup; tl: Lookup; home: ((v: 'primary' | 'secondary' | 'ghost') => ReactNode) | null }) {
  if (card.state === 'readmitted') {
    return (
      <div data-removed="readmitted">
        <NoticeArt art="door-open" />
        <h1 className="np-title">{tl('removedAllowed')}</h1>
        {card.failed ? <Alert kind="danger" title={t('actionErr')} /> : null}
        {card.offline ? <p className="np-text" data-line="offline">{tl('removedOffline')}</p> : null}
        <div className="np-actions" data-stack="">
          <Button variant="primary" student block busy={card.rejoining} busyLabel={t('joiningClass')} onClick={card.onRejoin}>
            {card.failed ? t('retry') : t('removedRejoin')}
          </Button>
          {home?.('ghost')}
        </div>
      </div>
    );
  }
  return (
    <div data-removed={card.state}>
      <NoticeArt art="hourglass" />
      <h1 className="np-title">{tl('removedTitle')}</h1>
      <p className="np-wait np-text">
        {card.state === 'waiting' ? <Spinner small /> : null}
        <span>{card.state === 'expired' ? tl('removedExpired') : tl('removedText')}</span>
      </p>
      {card.offline ? <p className="np-text" data-line="offline">{tl('removedOffline')}</p> : null}
      <div className="np-actions">{home?.('secondary')}</div>
    </div>
  );
}

function HeldBoard(
  p: NoticePageProps & { t: Lookup; tl: Lookup; bar: ReactNode; home: ((v: 'primary' | 'secondary' | 'ghost') => ReactNode) | null },
) {
  const { t, tl } = p;
  const back = p.boardOnline;
  const action = p.onRejoin ? (
    <Button variant="primary" student busy={p.rejoining} busyLabel={t('joiningClass')} onClick={p.onRejoin}>
      {t('rejoin')}
    </Button>
  ) : (
    p.home?.('primary')
  );
  return (
    <main className="np np-held kit-page min-w-0 wrap-anywhere" data-screen="notice" data-notice="lost" data-held-board="" data-board-online={back ? '' : undefined}>
      {p.bar}
      <header className="np-held-top kit-topbar">
        <p className="kit-topbar-title np-held-names">
          <span className="min-w-0 truncate">{clipTitle(p.subjectName)}</span>
          {p.level === 'G1_2' ? null : <span className="min-w-0 truncate">{clipTitle(p.className)}</span>}
        </p>
        <StatusPill tone="neutral" icon="ph-pencil-simple">
          {t('bTop')}
        </StatusPill>
      </header>
      <div className="np-band">
        <Alert
          kind={back ? 'info' : 'warning'}
          title={back ? tl('lostBackT') : tl('lostT')}
          text={back ? tl('lostBackText') : tl('lostBoardText')}
          actions={action}
        />
      </div>
      <div className="np-board">{p.heldBoard}</div>
    </main>
  );
}
