// The press that opened the editor: a double tap opens it on its second
// press, whose default focus lands on the board after the editor took it.
// That focus move belongs to the opening, not to the student leaving.

let seq = 0;
let down = false;
let watching = false;

function watch(): void {
  if (watching || typeof window === 'undefined') return;
  watching = true;
  window.addEventListener('pointerdown', () => ((seq += 1), (down = true)), true);
  const up = () => void (down = false);
  window.addEventListener('pointerup', up, true);
  window.addEventListener('pointercancel', up, true);
}

watch();

/** The press under way now, or -1. */
export const pressNow = (): number => (down ? seq : -1);
