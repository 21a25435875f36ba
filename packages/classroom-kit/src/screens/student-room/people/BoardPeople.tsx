// The people beside the teacher's board and the student's work: the side
// strip of cameras (the classmate at the board first, staff at the top or
// pinned at the bottom) and, on the board view, the floating frame of the
// spotlighted person.

import { useMemo } from 'react';
import { ClassTile } from './ClassTile';
import { useRoomPeople, type RoomPeople } from './context';
import { useRoomSpecs } from './SpeakerStage';
import { SpotFloat } from './SpotFloat';
import { boardSideStripOf, stageMainOf, type Spec } from './tiles';
import { receivesVideo } from '../../../logic/quality';
import { SPOT_FADE_MS } from '../../../room/spot-float';
import { useFadeOut } from './use-fade-out';

export function BoardPeople() {
  const ctx = useRoomPeople();
  return ctx ? <Strip ctx={ctx} /> : null;
}

function Strip({ ctx }: { ctx: RoomPeople }) {
  const { p, t, level } = ctx;
  const { people, speakerId, dups, hands, cams } = useRoomSpecs(ctx, ctx.screen === 'boards');
  const spotId = p.spotlight?.accountId ?? null;
  const strip = useMemo(() => boardSideStripOf(people, cams.shown, ctx.onBoardId, p.viewer.id), [people, cams.shown, ctx.onBoardId, p.viewer.id]);
  const bigId = stageMainOf(people, speakerId, spotId).main?.key ?? null;
  const spotSpec = spotId ? (people.find((s) => s.key === spotId) ?? null) : null;
  const floatUp = !!spotSpec && ctx.boardView === 'board' && ctx.screen === 'boards' && !ctx.overlayUp;
  // The frame that floats now, or the last one while it fades.
  const float = useFadeOut(floatUp ? { spec: spotSpec, frame: p.spotlight?.frame ?? null, name: p.spotlight?.fullName ?? spotSpec.name } : null, SPOT_FADE_MS);
  const tile = (s: Spec) => (
    <ClassTile
      key={s.key}
      s={s}
      size="list"
      ctx={ctx}
      dups={dups}
      hands={hands}
      receives={s.key === spotId || receivesVideo(level, s.key === bigId || s.key === ctx.onBoardId, s.mine)}
      pill={null}
      stars={ctx.starsOf(s.key)}
      flies={false}
    />
  );
  const staff = strip && strip.staff.length ? <div className="room-side-staff">{strip.staff.map(tile)}</div> : null;
  return (
    <>
      {strip ? (
        <aside className="room-side" data-part="side-strip" data-staff-at={strip.staffAt} aria-label={t('classmates')}>
          {strip.staffAt === 'top' ? staff : null}
          {strip.onBoardNote ? (
            <p className="room-side-note" data-part="on-board-note">
              {t('bOnBoardNow', { name: strip.onBoardNote })}
            </p>
          ) : null}
          <div className="room-side-wall">{strip.tiles.map(tile)}</div>
          {strip.staffAt === 'bottom' ? staff : null}
        </aside>
      ) : null}
      {float.shown ? (
        <SpotFloat frame={float.shown.frame} label={t('spotlightRegion', { name: float.shown.name })} leaving={float.leaving}>
          <ClassTile s={float.shown.spec} size="big" ctx={ctx} dups={dups} hands={hands} receives pill={float.shown.spec.mine ? t('spotlightSelf') : null} stars={ctx.starsOf(float.shown.spec.key)} flies={false} />
        </SpotFloat>
      ) : null}
    </>
  );
}
