// Age bands and what each one gets in the room: how many reactions, the
// menu on staff tiles, the dock's Chat button, words on the media buttons,
// keyboard shortcuts, and the "speaking" label. A room entry without a band
// gets the "absent" column, which is not the band of an unknown grade.

import type { AgeBand, Reaction } from '../room/props';

export type { AgeBand };

/** The band of a grade: 1–3, 4–6, 7–9, 10–12; no grade, or none above 0, counts as 4–6. */
export function ageBandOf(grade: number | null | undefined): AgeBand {
  if (grade == null || !(grade > 0)) return 'KID';
  if (grade <= 3) return 'LITTLE';
  if (grade <= 6) return 'KID';
  if (grade <= 9) return 'TEEN';
  return 'SENIOR';
}

/** The reactions, in the order the picker and the receivers know them. */
export const REACTION_LIST: readonly Reaction[] = ['THUMBS_UP', 'CLAP', 'HEART', 'SMILE', 'WOW', 'THINKING'];

/** When the dock's Chat button shows. */
export type DockChatRule = 'whenActive' | 'always';

export interface BandRules {
  reactions: number;
  tileMenu: boolean;
  chat: DockChatRule;
  mediaIconOnly: boolean;
  /** Shortcuts, the palette, the shortcut sheet and key hints in tooltips. */
  keys: boolean;
  /** The mic button reads "Đang nói" while the student's turn is open. */
  speakingLabel: boolean;
}

export type BandColumn = AgeBand | 'absent';

export const BAND_RULES: Readonly<Record<BandColumn, BandRules>> = {
  LITTLE: { reactions: 4, tileMenu: false, chat: 'whenActive', mediaIconOnly: false, keys: false, speakingLabel: true },
  KID: { reactions: 5, tileMenu: true, chat: 'whenActive', mediaIconOnly: false, keys: true, speakingLabel: false },
  TEEN: { reactions: 6, tileMenu: true, chat: 'always', mediaIconOnly: true, keys: true, speakingLabel: false },
  SENIOR: { reactions: 6, tileMenu: true, chat: 'always', mediaIconOnly: true, keys: true, speakingLabel: false },
  absent: { reactions: 6, tileMenu: true, chat: 'always', mediaIconOnly: false, keys: true, speakingLabel: false },
};

export function bandRules(band: AgeBand | null | undefined): BandRules {
  return BAND_RULES[band ?? 'absent'];
}

export function reactionsFor(band: AgeBand | null | undefined): readonly Reaction[] {
  return REACTION_LIST.slice(0, bandRules(band).reactions);
}

export function hasTileMenu(band: AgeBand | null | undefined): boolean {
  return bandRules(band).tileMenu;
}

export function keysFor(band: AgeBand | null | undefined): boolean {
  return bandRules(band).keys;
}

export type DockButton = 'mic' | 'cam' | 'hand' | 'reactions' | 'chat' | 'share' | 'leave';

export const DOCK_ORDER: readonly DockButton[] = ['mic', 'cam', 'hand', 'reactions', 'chat', 'share', 'leave'];

export interface DockAsk {
  /** The class chat is on. */
  chatEnabled: boolean;
  /** The student has a private thread with messages. */
  hasDirect: boolean;
  /** The share button is shown. */
  share: boolean;
}

/** The dock's buttons in order. */
export function dockFor(band: AgeBand | null | undefined, ask: DockAsk): DockButton[] {
  const rules = bandRules(band);
  const chat = rules.chat === 'always' || ask.chatEnabled || ask.hasDirect;
  return DOCK_ORDER.filter((b) => (b === 'chat' ? chat : b === 'share' ? ask.share : true));
}
