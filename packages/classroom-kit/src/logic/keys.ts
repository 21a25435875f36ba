// Key combinations as students see and hear them: ⌘ ⇧ ⌥ on Apple machines,
// Ctrl Shift Alt elsewhere. A combination is a list such as
// ['mod', 'shift', 'h'], `mod` standing for ⌘ or Ctrl.

export type KeyCombo = readonly string[];

const APPLE_UA = /Macintosh|Mac OS X|iPad|iPhone/;

export function isApple(userAgent: string = globalThis.navigator?.userAgent ?? ''): boolean {
  return APPLE_UA.test(userAgent);
}

const PRINTED = {
  apple: { mod: '⌘', shift: '⇧', alt: '⌥' },
  other: { mod: 'Ctrl', shift: 'Shift', alt: 'Alt' },
} as const;

const SPOKEN = {
  apple: { mod: 'Meta', shift: 'Shift', alt: 'Alt' },
  other: { mod: 'Control', shift: 'Shift', alt: 'Alt' },
} as const;

function name(table: { mod: string; shift: string; alt: string }, key: string): string {
  return key === 'mod' || key === 'shift' || key === 'alt' ? table[key] : key.toUpperCase();
}

export function keyLabels(keys: KeyCombo, apple: boolean = isApple()): string[] {
  const table = apple ? PRINTED.apple : PRINTED.other;
  return keys.map((k) => name(table, k));
}

/** A button's tooltip: "Giơ tay · ⌘ ⇧ H"; the label alone without keys. */
export function keyTip(label: string, keys?: KeyCombo | null, apple: boolean = isApple()): string {
  return keys && keys.length > 0 ? `${label} · ${keyLabels(keys, apple).join(' ')}` : label;
}

/** The accessible shortcut (`aria-keyshortcuts`): "Meta+Shift+H" or "Control+Shift+H". */
export function ariaKeys(keys: KeyCombo, apple: boolean = isApple()): string {
  const table = apple ? SPOKEN.apple : SPOKEN.other;
  return keys.map((k) => name(table, k)).join('+');
}
