// The follow pill and (unless left out) the zoom bar in the frame's bottom
// right corner; and the three view controls together for a status bar.

import { FollowPill } from './FollowPill';
import { MiniMap, type MiniMapProps } from './MiniMap';
import { ZoomBar, type ViewControlProps } from './ZoomBar';

export function StudentZoom({ engine, state, bar = true }: ViewControlProps & { bar?: boolean }) {
  return (
    <div className="bstudent-zoom">
      <FollowPill engine={engine} state={state} />
      {bar && <ZoomBar engine={engine} state={state} />}
    </div>
  );
}

export function StudentViewChrome({ engine, state }: MiniMapProps) {
  return (
    <div className="bview-chrome">
      <FollowPill engine={engine} state={state} />
      <ZoomBar engine={engine} state={state} />
      <MiniMap engine={engine} state={state} />
    </div>
  );
}
