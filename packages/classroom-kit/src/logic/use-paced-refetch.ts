// One pacer for a component's life: it always runs the latest read the
// component rendered with, and drops what is pending when the component goes.

import { useEffect, useRef, useState } from 'react';
import { pacedRefetch, type Pacer, type PacerOptions } from './rt-pacing';

export function usePacedRefetch(read: () => unknown, opts: PacerOptions = {}): Pacer {
  const latest = useRef(read);
  latest.current = read;
  // Options are taken once: the pacer's spread does not change while it lives.
  const [pacer] = useState(() => pacedRefetch(() => latest.current(), opts));
  useEffect(() => () => pacer.cancel(), [pacer]);
  return pacer;
}
