// Camera strips with wall snap: a row with room for five of its eight
// tiles, a row of three that fit at their natural width, and a column.
import { useRef } from 'react';
import { useWallSnap } from '../kit';

function Strip({ id, count, column }: { id: string; count: number; column?: boolean }) {
  const strip = useRef<HTMLDivElement>(null);
  useWallSnap(strip, true);
  return (
    <div className={column ? 'lab-wall-frame-y' : 'lab-wall-frame-x'}>
      <div ref={strip} id={id} className={column ? 'lab-strip-y' : 'lab-strip-x'}>
        {Array.from({ length: count }, (_, i) => (
          <div key={i} className="lab-tile">
            Bạn {i + 1}
          </div>
        ))}
      </div>
    </div>
  );
}

export function WallSection() {
  return (
    <div className="lab-grid">
      <Strip id="wall-x" count={8} />
      <Strip id="wall-few" count={3} />
      <Strip id="wall-y" count={7} column />
    </div>
  );
}
