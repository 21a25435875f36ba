// The burst of paper over the welcome toast: decoration only, hidden from
// assistive technology and the pointer, still under reduced motion.

import type { CSSProperties } from 'react';

export const CONFETTI_PIECES = 14;
const COLOURS = ['var(--color-primary)', 'var(--color-success)', 'var(--color-warning)', 'var(--color-danger)'];

/** Where each piece flies: spread evenly round the toast's top, alternating heights. */
function pieceStyle(i: number): CSSProperties {
  const x = Math.round(((i + 0.5) / CONFETTI_PIECES) * 100);
  return {
    left: `${x}%`,
    background: COLOURS[i % COLOURS.length],
    animationDelay: `${(i % 4) * 40}ms`,
    ['--confetti-x' as string]: `${(i % 2 ? 1 : -1) * (8 + (i % 5) * 6)}px`,
    ['--confetti-y' as string]: `${-(28 + (i % 3) * 14)}px`,
    ['--confetti-turn' as string]: `${(i % 2 ? 1 : -1) * (180 + i * 25)}deg`,
  };
}

export function Confetti() {
  return (
    <span className="room-confetti" data-part="confetti" aria-hidden="true">
      {Array.from({ length: CONFETTI_PIECES }, (_, i) => (
        <span key={i} className="room-confetti-piece" style={pieceStyle(i)} />
      ))}
    </span>
  );
}
