// Where a student's view controls go: while looking on their own with the
// board open, the zoom sits in the bottom row and only the follow pill in
// the frame; while following, or after class, neither is placed here.

import type { ReactNode } from 'react';
import { StudentZoom } from '../viewui/StudentZoom';
import { followsLockedLead, type ViewPort } from '../viewui/view-port';
import { ZoomMenu } from '../viewui/ZoomMenu';
import type { EngineState } from '../engine/types';

export interface StudentZoomPlaces {
  /** The canvas leaves its own view controls out. */
  outside: boolean;
  inside: ReactNode;
  bottom: ReactNode;
}

export function useStudentZoom(engine: ViewPort, state: Pick<EngineState, 'viewUi' | 'viewLocked' | 'closed'>, closed = state.closed): StudentZoomPlaces {
  const following = followsLockedLead(state.viewUi) || state.viewLocked;
  if (following || closed) return { outside: false, inside: null, bottom: null };
  return {
    outside: true,
    // In the frame's corner, above the touch layer, so that it can be pressed.
    inside: <StudentZoom engine={engine} state={state} bar={false} />,
    bottom: <ZoomMenu engine={engine} state={state} />,
  };
}
