// The room's hand and reaction controls beside the leave button, the mic
// help band above them, the speaking pill and the reactions' sky. The dock
// takes the two buttons as its children when it arrives.

import { Icon } from '@moravine/classroom-kit/components/index';
import { ClassSky, ReactionPicker, ReactionStream, StudentHandTool, useRoomHandsContext } from '@moravine/classroom-kit/screens/index';

/** The hand button and the reaction button, for the dock's middle. */
export function RoomHandsControls() {
  const h = useRoomHandsContext();
  if (!h) return null;
  return (
    <>
      {h.help ? (
        <div className="room-speak-help" role="status" data-part="speak-help" data-problem={h.help}>
          <Icon name="ph-warning" />
          {h.t(h.help === 'none' ? 'micNoneToast' : 'micBlockedToast')}
        </div>
      ) : null}
      <StudentHandTool up={h.up} t={h.t} tier={h.tier} onRaise={h.onRaise} onLower={h.onLower} onError={h.onHandError} onLowerPressed={h.onLowerPressed} />
      {h.offered.length ? <ReactionPicker offered={h.offered} t={h.t} onPick={h.react} /> : null}
    </>
  );
}

/** "Your turn to speak" in the top bar while the mic is live in a turn. */
export function RoomSpeakPill() {
  const h = useRoomHandsContext();
  if (!h?.speaking) return null;
  return (
    <span className="status-pill" data-part="speak-pill" role="status">
      <Icon name="ph-microphone" small />
      {h.t('hsSpeakPill')}
    </span>
  );
}

/** Flying reactions, once per room screen. */
export function RoomSky() {
  const h = useRoomHandsContext();
  if (!h) return null;
  return (
    <ClassSky>
      <ReactionStream active={h.feed.active} stamps={h.feed.stamps} nameOf={h.nameOf} t={h.t} off={h.flightsOff} />
    </ClassSky>
  );
}
