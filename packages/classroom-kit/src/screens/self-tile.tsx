// The pieces of the student's own preview tile that the device check and the
// waiting room share: the name line under the picture and the mic and camera
// toggles beneath it.

import type { ReactNode } from 'react';
import { Button } from '../components/button';
import { Icon } from '../components/icon';
import { clipPerson } from '../logic/clip-text';

/** "You" and the student's name under the tile, with whether the mic is live. */
export function SelfTileName({ you, name, micLive }: { you: string; name: string; micLive: boolean }) {
  return (
    <figcaption className="kit-tile-name">
      <Icon name={micLive ? 'ph-microphone' : 'ph-microphone-slash'} small className="kit-tile-mic" data-on={micLive ? '' : undefined} />
      <span className="truncate">
        {you} {clipPerson(name)}
      </span>
    </figcaption>
  );
}

const TOGGLE_ICONS = {
  mic: ['ph-microphone', 'ph-microphone-slash'],
  cam: ['ph-video-camera', 'ph-video-camera-slash'],
} as const;

/** The mic or camera toggle of the preview, pressed while it is on. */
export function MediaToggle({ kind, on, onClick, children }: { kind: 'mic' | 'cam'; on: boolean; onClick: () => void; children: ReactNode }) {
  const [onIcon, offIcon] = TOGGLE_ICONS[kind];
  return (
    <Button variant="secondary" student className="kit-toggle" icon={on ? onIcon : offIcon} aria-pressed={on} onClick={onClick}>
      {children}
    </Button>
  );
}
