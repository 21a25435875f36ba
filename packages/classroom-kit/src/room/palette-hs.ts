// The student room's commands for the quick-search palette, in a fixed
// order, each present only when the room grants it; the "now" section
// suggests what the moment asks for. Commands run the same handlers as the
// dock's buttons and the own shortcuts.

import { SELF_KEYS } from '../components/self-keys';
import type { Lookup } from '../i18n/language';
import type { KeyCombo } from '../logic/keys';
import type { PaletteData, PaletteItem } from '../logic/palette-match';
import { mediaPressOf, type DockMedia } from '../logic/stage';
import type { Reaction } from './props';

export const HS_SCOPE = 'hs';

export const REACTION_TEXT: Readonly<Record<Reaction, string>> = {
  THUMBS_UP: 'rxLike',
  CLAP: 'rxClap',
  HEART: 'rxLove',
  SMILE: 'rxHappy',
  WOW: 'rxWow',
  THINKING: 'rxThink',
};

export interface PaletteMedia {
  state: DockMedia;
  wanted: boolean;
  press(): void;
}

export interface HsPaletteContext {
  t: Lookup;
  /** The group room offers only mic, camera, hand, chat, the sheet and leave. */
  group: boolean;
  mic: PaletteMedia;
  /** The mic is locked (class or group). */
  micLocked: boolean;
  cam: PaletteMedia;
  hand?: { up: boolean; toggle(): void } | null;
  /** A Chat or message control exists. */
  chat?: { open: boolean; toggle(): void } | null;
  /** A private thread with the lead teacher is allowed. */
  dmTeacher?: (() => void) | null;
  classmates?: { shown: boolean; toggle(): void } | null;
  /** Both a board and the work exist, off the stage, the work tab not locked. */
  tab?: { on: 'board' | 'workspace'; pick(view: 'board' | 'workspace'): void } | null;
  /** The offered reactions, when they may be sent now. */
  react?: { offered: readonly Reaction[]; send(r: Reaction): void } | null;
  openKeys(): void;
  /** Absent under a focus lock. */
  leave?: (() => void) | null;
  /** The student's speaking turn is open. */
  turnOpen?: boolean;
  /** A quick check card is up: moves focus to it. */
  quickCheck?: (() => void) | null;
}

/** Comma-separated alias text, trimmed. */
export function aliasesOf(text: string): string[] {
  return text
    .split(',')
    .map((s) => s.trim())
    .filter(Boolean);
}

const turnsOn = (m: PaletteMedia) => {
  const press = mediaPressOf(m.state, m.wanted);
  return press.kind === 'retry' || press.on;
};

function item(id: string, label: string, icon: string, run: () => void, extra: Partial<PaletteItem> = {}): PaletteItem {
  return { id, label, icon, run, ...extra };
}

const withKeys = (keys: KeyCombo) => ({ keys: [...keys] });

export function hsPalette(c: HsPaletteContext): PaletteData {
  const { t } = c;
  const items: PaletteItem[] = [];
  const mic = c.micLocked ? null : item('mic', t(turnsOn(c.mic) ? 'cmdMicOn' : 'cmdMicOff'), 'ph-microphone', c.mic.press, withKeys(SELF_KEYS.mic));
  if (mic) items.push(mic);
  items.push(item('cam', t(turnsOn(c.cam) ? 'cmdCamOn' : 'cmdCamOff'), 'ph-video-camera', c.cam.press, withKeys(SELF_KEYS.cam)));
  if (c.hand) items.push(item('hand', t(c.hand.up ? 'cmdHandDown' : 'cmdHandUp'), 'ph-hand', c.hand.toggle, { aliases: aliasesOf(t('cmdHandAlias')), ...withKeys(SELF_KEYS.hand) }));
  if (c.chat) items.push(item('chat', t(c.chat.open ? 'cmdChatClose' : 'cmdChatOpen'), 'ph-chat-circle', c.chat.toggle, { aliases: aliasesOf(t('cmdChatAlias')), ...withKeys(SELF_KEYS.chat) }));
  if (!c.group) {
    if (c.dmTeacher) items.push(item('dm-teacher', t('cmdDmTeacher'), 'ph-chat-circle', c.dmTeacher, { aliases: aliasesOf(t('cmdDmTeacherAlias')) }));
    if (c.classmates) items.push(item('classmates', t(c.classmates.shown ? 'cmdCamsHide' : 'cmdCamsShow'), 'ph-users', c.classmates.toggle));
    const tab = c.tab;
    if (tab) {
      const to = tab.on === 'board' ? 'workspace' : 'board';
      items.push(item('tab', t(to === 'workspace' ? 'cmdTabMine' : 'cmdTabBoard'), to === 'workspace' ? 'ph-book-open' : 'ph-graduation-cap', () => tab.pick(to)));
    }
    const react = c.react;
    if (react) {
      const aliases = aliasesOf(t('cmdReactAlias'));
      for (const r of react.offered) items.push(item(`react-${r}`, t('cmdReact', { x: t(REACTION_TEXT[r]) }), 'ph-smiley', () => react.send(r), { aliases }));
    }
  }
  items.push(item('keys', t('cmdKeys'), 'ph-keyboard', c.openKeys, { keys: ['?'] }));
  if (c.leave) items.push(item('leave', t('cmdLeave'), 'ph-sign-out', c.leave, { danger: true, noRecent: true }));

  const now: PaletteItem[] = [];
  if (mic && c.turnOpen && !c.mic.state.on) now.push({ ...mic, hint: t('cmdkInvited') });
  if (c.quickCheck && !c.group) now.push(item('now-qc', t('cmdQcAnswer'), 'ph-check-circle', c.quickCheck, { aliases: aliasesOf(t('cmdQcAlias')) }));
  return { items, now };
}
