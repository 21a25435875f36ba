// Stars flying up from the bottom of the window when a student's count
// rises between two reads; the first read is only the baseline.

import { useEffect, useRef, useState } from 'react';
import { starFlights } from '../activities/stars';
import type { StarsView } from '../activities/types';

interface Flight {
  key: number;
  name: string;
  x: number;
}

const FLIGHT_MS = 1_600;

export function StarSky({ stars, viewerId, nameOf, meName }: { stars: StarsView | null; viewerId: string; nameOf(id: string): string; meName: string }) {
  const prev = useRef<StarsView | null>(null);
  const seq = useRef(0);
  const [flights, setFlights] = useState<Flight[]>([]);
  useEffect(() => {
    const before = prev.current;
    prev.current = stars;
    const rises = starFlights(before, stars, viewerId);
    if (rises.length === 0) return;
    const add: Flight[] = [];
    for (const r of rises)
      for (let i = 0; i < r.n; i++) add.push({ key: ++seq.current, name: r.accountId === viewerId ? meName : nameOf(r.accountId), x: 10 + ((seq.current * 37) % 80) });
    setFlights((f) => [...f, ...add]);
    const keys = new Set(add.map((a) => a.key));
    const id = setTimeout(() => setFlights((f) => f.filter((x) => !keys.has(x.key))), FLIGHT_MS);
    return () => clearTimeout(id);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [stars]);
  if (flights.length === 0) return null;
  return (
    <div className="act-star-sky" aria-hidden="true" data-part="star-sky">
      {flights.map((f) => (
        <span key={f.key} className="act-star-flight" data-part="star-flight" style={{ left: `${f.x}%` }}>
          ★ <span className="act-star-who">{f.name}</span>
        </span>
      ))}
    </div>
  );
}
