// The class's sound: every remote microphone plays from hidden elements, and
// while the web view will not start it without a click, the primary "Phát
// lại" button starts it (that click is the gesture the platform waits for).

import { Button } from '../components/button';
import { useRoomT } from '../i18n/language';
import type { RoomView } from '../livekit/useRoom';
import { RoomAudio } from '../livekit/media';

export interface RoomSoundProps {
  view: Pick<RoomView, 'remoteAudioOf' | 'audioBlocked' | 'startAudio'>;
  /** Volume per owner (the group room lowers classmates). */
  gain?: (identity: string) => number;
}

export function RoomSound({ view, gain }: RoomSoundProps) {
  const t = useRoomT();
  return (
    <>
      <RoomAudio owned={view.remoteAudioOf} gain={gain} />
      {view.audioBlocked ? (
        <Button variant="primary" student data-part="play-again" onClick={view.startAudio}>
          {t('playAgain')}
        </Button>
      ) : null}
    </>
  );
}
