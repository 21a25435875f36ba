// The stage screen's people: the big tile (speaker, spotlighted classmate
// or a teacher placeholder) and the camera column beside it: its head, the
// classmates' wall that moves one tile per wheel step, and the staff tiles
// pinned at the bottom. Tiles scrolled out of the wall stop receiving video.

import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { useWallSnap } from '../../../components/wall-snap';
import { VideoTile, type MicMark } from '../../../components/RoomParts';
import { useStageSpeaker } from '../../../livekit/useStage';
import { receivesVideo } from '../../../logic/quality';
import { duplicateTails, initials } from '../../../logic/names';
import type { Lookup } from '../../../i18n/language';
import { useClassCams } from './class-cams';
import { useRoomPeople, type RoomPeople } from './context';
import { buildSpecs, columnOf, flagOf, isStaff, stageMainOf, stageReceives, starsDrawingOf, tileLabelOf, tileStateOf, tileVt, type Spec } from './tiles';

export function SpeakerStage() {
  const ctx = useRoomPeople();
  return ctx ? <Stage ctx={ctx} /> : null;
}

function Stage({ ctx }: { ctx: RoomPeople }) {
  const { p, room, t } = ctx;
  const people = useMemo(
    () => buildSpecs({ language: p.language, local: room.local, remotes: room.remotes, viewer: p.viewer, teacher: p.teacher, assistant: p.assistant, t }),
    [p.language, room.local, room.remotes, p.viewer, p.teacher, p.assistant, t],
  );
  const present = useMemo(() => new Set(people.filter((s) => s.p).map((s) => s.key)), [people]);
  const speaking = useMemo(() => people.filter((s) => s.p?.speaking).map((s) => s.key), [people]);
  const speakerId = useStageSpeaker({ speaking, present, teacherId: p.teacher?.id, assistantId: p.assistant?.id });
  const spotId = p.spotlight?.accountId ?? null;
  const main = stageMainOf(people, speakerId, spotId);
  const cams = useClassCams(ctx.focusLocked, p.peerCamsAllowed);
  const column = columnOf(people, main, cams.shown, spotId);
  const dups = useMemo(() => duplicateTails(people.filter((s) => !isStaff(s)).map((s) => s.name)), [people]);
  const hands = useMemo(() => new Set(p.hands.map((h) => h.accountId)), [p.hands]);

  // Which wall tiles are in view; the big tile, the lead and the staff always are.
  const wallRef = useRef<HTMLDivElement>(null);
  const inView = useWallView(wallRef, column.wall.length);
  const fixed = [main.main?.key, main.lead?.key, ...column.staff.map((s) => s.key)].filter((k): k is string => !!k);
  const visibleKey = [...fixed, ...column.wall.filter((s) => !inView || inView.has(s.key)).map((s) => s.key)].sort().join(',');
  const { setGate, level, shown } = ctx;
  const localId = p.viewer.id;
  const visible = useMemo(() => new Set(visibleKey.split(',').filter(Boolean)), [visibleKey]);
  useEffect(() => {
    if (!shown) return setGate(null);
    setGate((id) => stageReceives(id, { visible, level, speakerId, localId, spotId }));
  }, [visible, level, speakerId, localId, spotId, shown, setGate]);
  useEffect(() => () => setGate(null), [setGate]);

  const tile = (s: Spec, size: 'big' | 'list') => (
    <ClassTile key={s.key} s={s} size={size} ctx={ctx} dups={dups} hands={hands} receives={s.key === spotId || receivesVideo(level, s.key === speakerId, s.mine)} pill={size === 'big' && main.spotSelf ? t('spotlightSelf') : null} />
  );
  const head = main.lead;
  const alone = ctx.loading || (!head && column.wall.length === 0 && column.staff.length === 0);
  return (
    <div className="room-pstage" data-part="speaker-stage" data-alone={alone ? '' : undefined} data-speaker={speakerId ?? ''}>
      <SpotAnnounce spotId={spotId} name={p.spotlight?.fullName ?? ''} self={spotId === p.viewer.id} t={t} />
      <div className="room-pstage-big">{main.main ? tile(main.main, 'big') : <TeacherPlaceholder ctx={ctx} />}</div>
      {alone ? null : (
        <aside className="room-pcol" data-part="camera-column" aria-label={t('classmates')}>
          {head ? <div className="room-pcol-head">{tile(head, 'list')}</div> : null}
          <WallSnap wallRef={wallRef}>{column.wall.map((s) => tile(s, 'list'))}</WallSnap>
          {column.staff.length ? <div className="room-pcol-staff">{column.staff.map((s) => tile(s, 'list'))}</div> : null}
        </aside>
      )}
    </div>
  );
}

function WallSnap({ wallRef, children }: { wallRef: React.RefObject<HTMLDivElement | null>; children: React.ReactNode }) {
  useWallSnap(wallRef, true);
  return (
    <div ref={wallRef} className="room-pcol-wall" data-part="camera-wall">
      {children}
    </div>
  );
}

/** The keys (`data-id`) of the wall's tiles at least partly in its view. */
function useWallView(ref: React.RefObject<HTMLElement | null>, count: number): ReadonlySet<string> | null {
  // Without intersection observers every tile counts as in view.
  const [seen, setSeen] = useState<ReadonlySet<string> | null>(() => (typeof IntersectionObserver === 'undefined' ? null : new Set()));
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const now = new Set<string>();
    const watch = new IntersectionObserver(
      (entries) => {
        for (const e of entries) {
          const id = (e.target as HTMLElement).dataset.id;
          if (!id) continue;
          if (e.isIntersecting) now.add(id);
          else now.delete(id);
        }
        setSeen(new Set(now));
      },
      { root: el },
    );
    for (const c of Array.from(el.children)) watch.observe(c);
    return () => watch.disconnect();
  }, [ref, count]);
  return seen;
}

/** Says a new spotlight once: the student's own, or who the teacher put in the middle; its end says nothing. */
export function SpotAnnounce({ spotId, name, self, t }: { spotId: string | null; name: string; self: boolean; t: Lookup }) {
  const [said, setSaid] = useState<{ id: string; text: string } | null>(null);
  useEffect(() => {
    if (!spotId) return setSaid(null);
    setSaid((was) => (was?.id === spotId ? was : { id: spotId, text: self ? t('spotlightSelf') : t('spotlightAnnounce', { name }) }));
  }, [spotId, self, name, t]);
  return (
    <span className="room-sr" role="status" data-part="spot-announce">
      {said?.text ?? ''}
    </span>
  );
}

function TeacherPlaceholder({ ctx }: { ctx: RoomPeople }) {
  const { t } = ctx;
  const text = ctx.loading ? t('joiningClass') : ctx.flaky ? t('connecting') : ctx.host ? ctx.hostText.lost : t('teacherAway');
  return (
    <figure className="room-tile room-ptile" data-part="teacher-tile" data-state={ctx.loading ? 'sending' : 'disabled'} aria-disabled={ctx.loading ? undefined : 'true'}>
      <span className="room-tile-empty room-ptile-avatar">?</span>
      <span className="room-ptile-note">{text}</span>
      {ctx.host && ctx.hostText.sub ? <span className="room-ptile-note">{ctx.hostText.sub}</span> : null}
    </figure>
  );
}

interface ClassTileProps {
  s: Spec;
  size: 'big' | 'list';
  ctx: RoomPeople;
  dups: ReadonlySet<string>;
  hands: ReadonlySet<string>;
  /** The weak-network fallback lets this tile's video through (scrolling aside). */
  receives: boolean;
  pill: string | null;
}

function micOf(s: Spec, meLocked: boolean): MicMark {
  if (!s.p) return null;
  if (s.p.micOn) return 'on';
  return s.mine && meLocked ? 'locked' : 'off';
}

function micTextOf(t: Lookup, mic: MicMark, speaking: boolean): string {
  if (mic === 'locked') return t('ctlTileMicLocked');
  if (mic === 'off') return t('micOff');
  return speaking ? t('speakingLbl') : '';
}

export const ClassTile = memo(function ClassTile({ s, size, ctx, dups, hands, receives, pill }: ClassTileProps) {
  const { t } = ctx;
  const state = tileStateOf(s, ctx.connecting, receives);
  const staff = isStaff(s);
  const mic = micOf(s, ctx.micLocked);
  const speaking = !!s.p?.speaking && !(s.teacher && ctx.host);
  const flag = flagOf(s.key, null, hands);
  return (
    <VideoTile
      id={s.key}
      size={size}
      part={s.teacher ? 'teacher-tile' : undefined}
      label={tileLabelOf(s, size, dups)}
      state={state}
      track={s.p?.videoTrack ?? null}
      mirrored={s.mine}
      initials={initials(s.name)}
      note={state === 'sending' && s.mine ? t('connecting') : state === 'audioOnly' ? t('audioOnly') : null}
      speaking={speaking}
      mic={mic}
      micText={micTextOf(t, mic, speaking)}
      camOff={!staff && !s.mine && s.p && !s.p.camOn ? t('camOff') : null}
      flag={flag === 'hand' ? { kind: 'hand', text: t('handFlag') } : flag === 'onboard' ? { kind: 'onboard', text: t('bOnFlagTile') } : null}
      stars={staff ? null : starsDrawingOf(0)}
      reaction={ctx.p.reactions[s.key] ?? null}
      pill={pill}
      weakText={t('weak')}
      vt={tileVt(s.key)}
    />
  );
});
