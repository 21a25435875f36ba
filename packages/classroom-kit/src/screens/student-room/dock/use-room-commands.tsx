// The room's controls in one place: the dock's props, the quick-search
// palette and the shortcut sheet, and the own shortcuts (⌘⇧ / Ctrl+Shift
// with M, O, C, H). The youngest band gets none of the keys, the palette or
// the sheet. Every way in runs the same handler.

import { useCallback, useMemo, useRef } from 'react';
import type { UiLevel } from '../../../board/screens/levels';
import { useCommandPalette } from '../../../components/command-palette';
import { useHsKeysSheet } from '../../../components/keys-sheet';
import { useSelfKeys } from '../../../components/self-keys';
import type { Lookup } from '../../../i18n/language';
import type { RoomView } from '../../../livekit/useRoom';
import { bandRules, reactionsFor } from '../../../logic/age-band';
import { HS_SCOPE, hsPalette } from '../../../room/palette-hs';
import type { DockSlotProps, StudentRoomProps } from '../../../room/props';
import type { RoomFlags } from '../flags';
import { useClassCams } from '../people/class-cams';
import { micLockOf, msgShownOf } from './dock-texts';
import { useMediaButtons } from './use-media-buttons';
import { AllowedBubble } from './AllowedBubble';

export interface RoomCommandsInputs {
  p: StudentRoomProps;
  room: RoomView;
  flags: RoomFlags;
  screen: 'stage' | 'boards' | 'group';
  /** The board screens' view and tab switch, with the work tab's lock. */
  view: 'stage' | 'board' | 'workspace';
  hasBoard: boolean;
  hasWork: boolean;
  workLocked: boolean;
  pick(view: 'board' | 'workspace'): void;
  level: UiLevel;
  t: Lookup;
  tier: Lookup;
  /** The room's leave: the dialog, or the focus-lock toast. */
  onLeave(): void;
  /** The teacher's mic command as applied: its state, a lock back only from a turn's end, the "allowed" bubble's text while it shows. */
  micCommand?: { state: string | null; quiet: boolean; allowedTip: string | null };
}

export function useRoomCommands(i: RoomCommandsInputs) {
  const { p, room, flags, t } = i;
  const rules = bandRules(p.ageBand);
  const media = useMediaButtons({ media: p.media, onMediaChange: p.onMediaChange, view: room, inRoom: flags.inRoom, onMicTry: p.actions?.micTry });
  // The lock follows the command as applied, so a lock back from a turn's end is quiet from its first sight.
  const micLock = micLockOf(i.micCommand ? i.micCommand.state : p.mic.myMic, false, false);
  const micQuiet = !!i.micCommand?.quiet;
  const allowedTip = i.micCommand?.allowedTip ?? null;

  const ownHand = p.hands.some((h) => h.accountId === p.viewer.id);
  const { onRaise, onLower } = p;
  const handUp = p.actions?.hand ? p.actions.hand.up : ownHand;
  const given = p.actions?.hand?.toggle;
  const upRef = useRef(handUp);
  upRef.current = handUp;
  const toggleHand = useCallback(() => (given ? given() : upRef.current ? onLower() : onRaise()), [given, onLower, onRaise]);
  const hand = useMemo(() => ({ up: handUp, toggle: toggleHand }), [handUp, toggleHand]);
  const raiseHand = useCallback(() => {
    if (!upRef.current) toggleHand();
  }, [toggleHand]);

  const chat = p.actions?.chat ?? null;
  const young = rules.chat === 'whenActive';
  const message = chat && young && msgShownOf({ classChatOn: chat.classChatOn, directFromOthers: chat.directFromOthers, unread: chat.unread, panelOpen: chat.open }) ? chat : null;

  const staff = new Set([p.teacher?.id, p.assistant?.id].filter(Boolean));
  const classmatesHere = room.remotes.some((r) => !staff.has(r.identity));
  const cams = useClassCams(flags.locked, p.peerCamsAllowed);
  const classmates = classmatesHere && cams.canToggle ? { shown: cams.shown, toggle: cams.toggle } : null;

  const sheet = useHsKeysSheet(t, rules.keys);
  const ctx = {
    t,
    group: false,
    mic: media.mic,
    micLocked: micLock !== null,
    cam: media.cam,
    hand,
    chat: chat ? { open: chat.open, toggle: chat.toggle } : null,
    dmTeacher: p.actions?.dmTeacher ?? null,
    classmates,
    tab: i.screen === 'boards' && i.hasBoard && i.hasWork && !i.workLocked && i.view !== 'stage' ? { on: i.view, pick: i.pick } : null,
    react: p.actions?.react && !flags.locked ? { offered: reactionsFor(p.ageBand), send: p.actions.react } : null,
    openKeys: sheet.open,
    leave: flags.locked ? null : i.onLeave,
    turnOpen: p.actions?.turnOpen,
    quickCheck: p.actions?.quickCheck ?? null,
  };
  const latest = useRef(ctx);
  latest.current = ctx;
  const source = useCallback(() => hsPalette(latest.current), []);
  const palette = useCommandPalette({ t, scope: HS_SCOPE, placeholder: t('cmdkPlaceholderHs'), enabled: rules.keys, source });

  useSelfKeys(
    {
      mic: micLock ? null : media.mic.press,
      cam: media.cam.press,
      chat: chat?.toggle,
      hand: hand.toggle,
    },
    rules.keys,
  );

  const { onLeave } = i;
  const messageKey = message ? JSON.stringify([message.unread, message.open]) : '';
  const messageToggle = message?.toggle;
  const classKey = classmates ? String(classmates.shown) : '';
  const speaking = p.actions?.turnOpen ? { live: true, liveLabel: rules.speakingLabel } : undefined;
  // The stage is drawn again only when the dock's content changes.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const dock = useMemo<DockSlotProps>(() => ({
    media,
    inRoom: flags.inRoom,
    me: room.local,
    locked: flags.locked,
    onLeaveAsk: onLeave,
    onLeaveBlocked: onLeave,
    raised: hand.up,
    onAskTeacher: raiseHand,
    level: i.level,
    micLock,
    micLockQuiet: micQuiet,
    micTip: allowedTip ? <AllowedBubble text={allowedTip} /> : null,
    speaking,
    mediaIconOnly: rules.mediaIconOnly,
    mediaKeys: rules.keys,
    classmates,
    message: message ? { unread: message.unread, panelOpen: message.open, toggle: message.toggle } : null,
    t,
    tier: i.tier,
  }), [media, flags.inRoom, room.local, flags.locked, onLeave, hand.up, raiseHand, i.level, micLock, micQuiet, allowedTip, !!speaking, rules, classKey, cams.toggle, messageKey, messageToggle, t, i.tier]);
  return { dock, palette: palette.element, sheet: sheet.sheet };
}
