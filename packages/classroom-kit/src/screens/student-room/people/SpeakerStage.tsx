// The stage screen's people: the big tile (speaker, spotlighted classmate
// or a teacher placeholder) and the camera column beside it: its head, the
// classmates' wall that moves one tile per wheel step, and the staff tiles
// pinned at the bottom. Tiles scrolled out of the wall stop receiving video.

import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useWallSnap } from '../../../components/wall-snap';
import { VideoTile } from '../../../components/RoomParts';
import { useStageSpeaker } from '../../../livekit/useStage';
import { receivesVideo } from '../../../logic/quality';
import { duplicateTails } from '../../../logic/names';
import type { Lookup } from '../../../i18n/language';
import { useClassCams } from './class-cams';
import { ClassTile, type TileRoom } from './ClassTile';
import { useRoomPeople, type RoomPeople } from './context';
import { useTileHosts, type HostPlace } from './tile-hosts';
import { buildSpecs, columnOf, isStaff, stageMainOf, type Spec, type StageMain } from './tiles';
import { reuseTiles } from './stable-tiles';
import { useSpotSlot } from './use-spot-slot';
import { useWallView } from './wall-view';
import { roomReceives } from './video-gate';

export function SpeakerStage() {
  const ctx = useRoomPeople();
  return ctx ? <Stage ctx={ctx} /> : null;
}

const SHARE_KEY = '#share';
const PLACEHOLDER_KEY = '#teacher';

/**
 * The room's people as tile specs, with the speaker, duplicate tails and
 * hands. `inView`: the part using them shows, so a speaker change lands in a
 * frame of its own; a hidden part follows outside the shown part's frames.
 */
export function useRoomSpecs(ctx: RoomPeople, inView: boolean) {
  const { p, room, t } = ctx;
  const drawn = useRef<ReadonlyMap<string, Spec>>(new Map());
  const people = useMemo(() => {
    const next = buildSpecs({ language: p.language, local: room.local, remotes: room.remotes, viewer: p.viewer, teacher: p.teacher, assistant: p.assistant, t });
    const kept = reuseTiles(drawn.current, next);
    drawn.current = kept.byKey;
    return kept.tiles;
  }, [p.language, room.local, room.remotes, p.viewer, p.teacher, p.assistant, t]);
  const present = useMemo(() => new Set(people.filter((s) => s.p).map((s) => s.key)), [people]);
  const speaking = useMemo(() => people.filter((s) => s.p?.speaking).map((s) => s.key), [people]);
  const speakerId = useStageSpeaker({ speaking, present, teacherId: p.teacher?.id, assistantId: p.assistant?.id }, inView);
  // The same set while it reads the same: the people are rebuilt on every media event, the tails seldom change.
  const dupsWere = useRef<ReadonlySet<string>>(new Set());
  const dups = useMemo(() => {
    const next = duplicateTails(people.filter((s) => !isStaff(s)).map((s) => s.name));
    const was = dupsWere.current;
    if (next.size === was.size && [...next].every((k) => was.has(k))) return was;
    return (dupsWere.current = next);
  }, [people]);
  const hands = useMemo(() => new Set(p.hands.map((h) => h.accountId)), [p.hands]);
  const cams = useClassCams(ctx.focusLocked, p.peerCamsAllowed);
  return { people, speakerId, dups, hands, cams };
}

function Stage({ ctx }: { ctx: RoomPeople }) {
  const { p, t } = ctx;
  const { people, speakerId, dups, hands, cams } = useRoomSpecs(ctx, ctx.shown);
  // The spotlight as shown: a change flies through a view transition on the stage.
  const liveSpot = p.spotlight?.accountId ?? null;
  const spotId = useSpotSlot(liveSpot, ctx.shown);
  const share = ctx.share;
  const main = stageMainOf(people, speakerId, spotId, !!share);
  // A plain share holds the big place; the teacher's tile heads the column.
  const teacherSpec = people.find((s) => s.teacher) ?? null;
  const placed: StageMain = share ? { main: null, lead: teacherSpec, spotSelf: false } : main;
  const column = columnOf(people, placed, cams.shown, spotId);

  // Which wall tiles are in view; the big tile, the lead and the staff always are.
  const wallRef = useRef<HTMLDivElement>(null);
  const wallKey = column.wall.map((s) => s.key).join(',');
  const inView = useWallView(wallRef, wallKey);
  const inWall = (k: string) => !inView || inView.has(k);
  const fixed = [placed.main?.key, placed.lead?.key, ...column.staff.map((s) => s.key)].filter((k): k is string => !!k);
  const visibleKey = [...fixed, ...column.wall.filter((s) => inWall(s.key)).map((s) => s.key)].sort().join(',');
  const { setGate, level, screen } = ctx;
  const localId = p.viewer.id;
  const visible = useMemo(() => new Set(visibleKey.split(',').filter(Boolean)), [visibleKey]);
  const bigId = main.main?.key ?? null;
  const onBoardId = ctx.onBoardId;
  useEffect(() => {
    setGate((id) => roomReceives(id, { screen, visible, level, speakerId, bigId, onBoardId, localId, spotId: liveSpot }));
  }, [screen, visible, level, speakerId, bigId, onBoardId, localId, liveSpot, setGate]);
  useEffect(() => () => setGate(null), [setGate]);

  // Tiles redraw only when what they read changes: a speaker change redraws the two that swap places.
  const tileRoom = useTileRoom(ctx);
  const tiles = new Map<string, ReactNode>();
  const tile = (s: Spec, size: 'big' | 'list', flies: boolean) => {
    tiles.set(
      s.key,
      <ClassTile
        s={s}
        size={size}
        ctx={tileRoom}
        dups={dups}
        hands={hands}
        receives={s.key === liveSpot || receivesVideo(level, s.key === speakerId, s.mine)}
        pill={size === 'big' && placed.spotSelf ? t('spotlightSelf') : null}
        stars={ctx.starsOf(s.key)}
        flies={flies}
      />,
    );
    return s.key;
  };
  let bigKey: string;
  if (share) {
    bigKey = SHARE_KEY;
    const who = people.find((s) => s.key === share.identity);
    tiles.set(SHARE_KEY, <VideoTile id={`share:${share.identity}`} part="share-tile" size="big" label={who?.call || who?.name || ''} state="video" track={share.track} initials="" speaking={false} mic={null} micText="" />);
  } else if (placed.main) bigKey = tile(placed.main, 'big', true);
  else {
    bigKey = PLACEHOLDER_KEY;
    tiles.set(PLACEHOLDER_KEY, <TeacherPlaceholder ctx={ctx} />);
  }
  // Alone, the big tile stands centred and the column's tiles are not drawn at all.
  const alone = ctx.loading || (!placed.lead && column.wall.length === 0 && column.staff.length === 0);
  const headKey = placed.lead && !alone ? tile(placed.lead, 'list', true) : null;
  const wallKeys = alone ? [] : column.wall.map((s) => tile(s, 'list', inWall(s.key)));
  const staffKeys = alone ? [] : column.staff.map((s) => tile(s, 'list', true));

  const bigRef = useRef<HTMLDivElement>(null);
  const hosts = useTileHosts();
  // With the column up every host stands in the wall, in the people's order
  // (the wall's own order); the big tile, the head and the staff are laid
  // over their places' boxes, so a speaker change moves no element.
  const places = new Map<string, HostPlace>([[bigKey, { name: 'big', anchor: alone ? undefined : BIG_ANCHOR }]]);
  if (headKey) places.set(headKey, { name: 'head', anchor: HEAD_ANCHOR });
  for (const k of wallKeys) places.set(k, WALL_PLACE);
  staffKeys.forEach((k, i) => places.set(k, { name: 'staff', anchor: staffAnchor(i) }));
  const order = alone ? [bigKey] : [...[SHARE_KEY, PLACEHOLDER_KEY].filter((k) => places.has(k)), ...people.map((s) => s.key).filter((k) => places.has(k))];
  hosts.usePlaces([{ box: alone ? bigRef : wallRef, keys: order, placeOf: (k) => places.get(k)! }]);
  return (
    <div className="room-pstage" data-part="speaker-stage" data-alone={alone ? '' : undefined} data-speaker={speakerId ?? ''}>
      <SpotAnnounce spotId={liveSpot} name={p.spotlight?.fullName ?? ''} self={liveSpot === p.viewer.id} t={t} />
      <div ref={bigRef} className="room-pstage-big" data-part="stage-big" />
      {alone ? null : (
        <aside className="room-pcol" data-part="camera-column" aria-label={t('classmates')}>
          <div className="room-pcol-head" data-empty={headKey ? undefined : ''}>
            {headKey ? <div className="room-pcol-spot" /> : null}
          </div>
          <WallSnap wallRef={wallRef} />
          <div className="room-pcol-staff" data-empty={staffKeys.length ? undefined : ''}>
            {staffKeys.map((k) => (
              <div key={k} className="room-pcol-spot" />
            ))}
          </div>
        </aside>
      )}
      {[...tiles].map(([key, node]) => createPortal(node, hosts.hostOf(key), key))}
    </div>
  );
}

// The boxes the placed hosts are laid over (their anchor names, in people.css).
const BIG_ANCHOR = '--room-big';
const HEAD_ANCHOR = '--room-head';
const staffAnchor = (i: number) => `--room-staff-${i}`;
const WALL_PLACE: HostPlace = { name: 'wall' };

/** The room as tiles read it, the same object while none of that changes. */
export function useTileRoom(ctx: RoomPeople): TileRoom {
  const { t, connecting, micLocked, host, onBoardId, tileMenu, dm } = ctx;
  const { lost, sub } = ctx.hostText;
  const reactions = ctx.p.reactions;
  return useMemo(
    () => ({ t, connecting, micLocked, host, hostText: { lost, sub }, onBoardId, tileMenu, dm, p: { reactions } }),
    [t, connecting, micLocked, host, lost, sub, onBoardId, tileMenu, dm, reactions],
  );
}

/** The wall's box; its tiles' hosts are moved in after each render. */
function WallSnap({ wallRef }: { wallRef: React.RefObject<HTMLDivElement | null> }) {
  useWallSnap(wallRef, true);
  return <div ref={wallRef} className="room-pcol-wall" data-part="camera-wall" />;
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

export { ClassTile };
