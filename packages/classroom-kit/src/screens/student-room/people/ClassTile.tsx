// One person's tile wherever it stands (stage, column, side strip): its
// state, label, mic and camera marks, the corner flag, stars, reaction,
// the host tag on the lead teacher and the staff menu.

import { memo, useEffect, useRef, useState } from 'react';
import { FloatMenu } from '../../../components/float-menu';
import { Icon } from '../../../components/icon';
import { VideoTile, type MicMark } from '../../../components/RoomParts';
import { initials } from '../../../logic/names';
import type { Lookup } from '../../../i18n/language';
import type { RoomPeople } from './context';
import { flagOf, isStaff, starsDrawingOf, tileLabelOf, tileStateOf, tileVt, type Spec } from './tiles';

/** How long a star that was just won flies over the tile. */
export const STAR_FLY_MS = 1_800;

/** What of the room a tile reads; the stage keeps it as one object while these read the same. */
export type TileRoom = Pick<RoomPeople, 't' | 'connecting' | 'micLocked' | 'host' | 'hostText' | 'onBoardId' | 'tileMenu' | 'dm'> & { p: Pick<RoomPeople['p'], 'reactions'> };

export interface ClassTileProps {
  s: Spec;
  size: 'big' | 'list';
  ctx: TileRoom;
  dups: ReadonlySet<string>;
  hands: ReadonlySet<string>;
  /** The weak-network fallback lets this tile's video through (scrolling aside). */
  receives: boolean;
  pill: string | null;
  stars: number;
  /** The tile may fly in a view transition. */
  flies: boolean;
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

/** True for STAR_FLY_MS after the count rises. */
export function useStarFly(count: number): boolean {
  const before = useRef(count);
  const [flying, setFlying] = useState(false);
  useEffect(() => {
    const rose = count > before.current;
    before.current = count;
    if (!rose) return;
    setFlying(true);
    const id = setTimeout(() => setFlying(false), STAR_FLY_MS);
    return () => clearTimeout(id);
  }, [count]);
  return flying;
}

export const ClassTile = memo(function ClassTile({ s, size, ctx, dups, hands, receives, pill, stars, flies }: ClassTileProps) {
  const { t } = ctx;
  const state = tileStateOf(s, ctx.connecting, receives);
  const staff = isStaff(s);
  const mic = micOf(s, ctx.micLocked);
  const hostTag = s.teacher && ctx.host ? ctx.hostText.lost : null;
  const speaking = !!s.p?.speaking && !hostTag;
  const flag = flagOf(s.key, ctx.onBoardId, hands);
  const count = staff ? 0 : stars;
  const fly = useStarFly(count);
  const label = tileLabelOf(s, size, dups);
  return (
    <VideoTile
      id={s.key}
      size={size}
      part={s.teacher ? 'teacher-tile' : undefined}
      label={label}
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
      stars={starsDrawingOf(count)}
      starsText={count > 0 ? t('starsN', { count }) : undefined}
      starFly={fly}
      reaction={ctx.p.reactions[s.key] ?? null}
      pill={pill}
      tag={hostTag}
      weakText={t('weak')}
      vt={flies ? tileVt(s.key) : undefined}
      menu={staff && ctx.tileMenu ? <StaffMenu s={s} ctx={ctx} /> : null}
    />
  );
});

/** The "more" button of a staff tile: a menu headed by the name, with a private message when the chat allows one. */
function StaffMenu({ s, ctx }: { s: Spec; ctx: TileRoom }) {
  const { t } = ctx;
  const button = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const title = t('tileMenu', { name: s.call || s.name });
  const dm = ctx.dm.can(s.key);
  return (
    <>
      <button
        ref={button}
        type="button"
        className="room-ptile-more"
        data-part="tile-menu-button"
        aria-label={title}
        title={title}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Icon name="ph-dots-three" small />
      </button>
      {open ? (
        <FloatMenu anchor={button.current} label={title} onClose={() => setOpen(false)} className="room-ptile-menu">
          <div className="room-ptile-menu-head" role="presentation">
            {s.call || s.name}
          </div>
          {dm ? (
            <button
              type="button"
              role="menuitem"
              data-part="tile-dm"
              onClick={() => {
                setOpen(false);
                ctx.dm.open(s.key);
              }}
            >
              {t('chatDmItem')}
            </button>
          ) : null}
        </FloatMenu>
      ) : null}
    </>
  );
}
