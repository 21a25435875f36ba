// The room's flags, derived each render from the media room's state, the
// controller's `reconnecting` and the focus state.

import type { RoomState } from '../../livekit/room-rules';
import type { StudentFocus } from '../../logic/focus';

export interface RoomFlags {
  readonly loading: boolean;
  readonly flaky: boolean;
  readonly inRoom: boolean;
  readonly connecting: boolean;
  readonly failed: boolean;
  /** Focus is locking or on. */
  readonly locked: boolean;
  readonly veil: boolean;
}

export function roomFlagsOf(state: RoomState, reconnecting: boolean, focus: StudentFocus): RoomFlags {
  const loading = state === 'idle' || state === 'connecting';
  const flaky = reconnecting || state === 'reconnecting';
  const failed = state === 'failed';
  return {
    loading,
    flaky,
    inRoom: state === 'connected' || state === 'reconnecting',
    connecting: loading || flaky,
    failed,
    locked: focus === 'locking' || focus === 'on',
    veil: flaky && !failed,
  };
}
