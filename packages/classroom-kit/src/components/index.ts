// The kit's shared components, in one place for screens and the lab page.

export { cx } from './class-names';
export { Icon, mountIconSprite, type IconProps } from './icon';
export { ICON_NAMES } from './icon-sprite';
export { Spinner, type SpinnerProps } from './spinner';
export { Button, buttonState, type ButtonProps, type ButtonState, type ButtonVariant } from './button';
export { Alert, ALERT_ICONS, type AlertKind, type AlertProps } from './alert';
export { Pattern, type PatternKind, type PatternProps } from './pattern';
export { Dialog, type DialogProps } from './dialog';
export { SignalBars, type SignalBarsProps } from './signal-bars';
export { StatusPill, type PillTone, type StatusPillProps } from './status-pill';
export { Toast, toastKind, type ToastAction, type ToastKind, type ToastProps } from './toast';
export { toastBeside, TOAST_BESIDE_GAP, TOAST_BESIDE_MIN } from './toast-place';
export { FitName, type FitNameProps } from './fit-name';
export { shortName } from '../logic/names';
export { FloatMenu, type FloatMenuProps } from './float-menu';
export { placeBeside, placeNear, MENU_DROP, MENU_MARGIN, type MenuAlign, type Point, type Rect, type Size } from './menu-place';
export { menuItems, menuKeys, moveMenuFocus, MENU_ITEM_SELECTOR } from './menu-keys';
export { useCommandPalette, isPaletteKey, paletteAnnouncement, type CommandPaletteHandle, type CommandPaletteOptions, type Translate } from './command-palette';
export { KeysSheet, useHsKeysSheet, HS_SHEET, type KeysSheetHandle, type KeysSheetProps, type SheetGroup } from './keys-sheet';
export { useSelfKeys, selfKeyOf, SELF_KEYS, type SelfAction, type SelfActions } from './self-keys';
export { useIconTooltips, tipName, wantsTip, TOOL_RAIL, TOOL_RAIL_MENU } from './icon-tooltips';
export { focusLost, focusables, modalOpen, trapTab, typingIn, composing, useFocusRescue, useReturnFocus } from './focus';
export { useWallSnap } from './wall-snap';
export { keyLabels, keyTip, ariaKeys, isApple, type KeyCombo } from '../logic/keys';
export {
  plainText,
  wordsOf,
  scoreText,
  scoreItem,
  rankItems,
  paletteGroups,
  paletteRows,
  defaultRow,
  type PaletteData,
  type PaletteGroup,
  type PaletteItem,
  type PaletteRow,
  type PaletteSection,
} from '../logic/palette-match';
export { readRecent, recordRecent, withRecent, recentKey, RECENT_MAX } from '../logic/palette-recent';
export { BootCoverRelease, useBootHold } from './boot-cover-release';
export {
  BrandWait,
  warmBrandWait,
  BRAND_WAIT_URL,
  BRAND_WAIT_FOLLOW_MS,
  BRAND_WAIT_IDLE_TIMEOUT_MS,
  BRAND_WAIT_WARM_MS,
  type BrandWaitProps,
  type BrandWaitSize,
} from './brand-wait';
export { FullscreenCard, type FullscreenCardProps } from './RoomFocus';
export { ConfirmDialog, RoomTitle, roomTitleText, type ConfirmDialogProps, type RoomTitleProps } from './RoomPanels';
export { AuthHero, AuthHeroArt, dayPartOf, heroDate, schoolHour, type AuthHeroProps, type DayPart } from './auth-hero';
