// A watched share whose sharer has no picture for a while counts as lost;
// missing bytes alone do not count (a still screen may send nothing).

import { useEffect, useState } from 'react';
import { SHARE_TRACK_GRACE_MS } from './model';

export function useTrackLost(watching: boolean, hasPicture: boolean): boolean {
  const [lost, setLost] = useState(false);
  const missing = watching && !hasPicture;
  useEffect(() => {
    setLost(false);
    if (!missing) return;
    const id = setTimeout(() => setLost(true), SHARE_TRACK_GRACE_MS);
    return () => clearTimeout(id);
  }, [missing]);
  return missing && lost;
}
