// One place below the top bar for the room's short bands: the activity
// bands first (the quiz's "resumed" band, before which the join cue stays
// silent), then the group's rejoin band. Each band draws into its own place
// in that order; only the first band there shows, the others wait their turn
// (see room-bands.css).

import { createContext, useContext, useMemo, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import './room-bands.css';

export const BAND_PLACES = ['quiz', 'join', 'group'] as const;
export type BandPlace = (typeof BAND_PLACES)[number];

type Hosts = Partial<Record<BandPlace, HTMLElement | null>>;

const RoomBandsContext = createContext<Hosts | null>(null);

/** The container and its places; bands drawn below it find their place through the context. */
export function RoomBands({ children }: { children: ReactNode }) {
  const [join, setJoin] = useState<HTMLElement | null>(null);
  const [quiz, setQuiz] = useState<HTMLElement | null>(null);
  const [group, setGroup] = useState<HTMLElement | null>(null);
  const hosts = useMemo<Hosts>(() => ({ join, quiz, group }), [join, quiz, group]);
  // The same ref callbacks every render: new ones would be called again on each commit.
  const [setters] = useState<Record<BandPlace, (el: HTMLElement | null) => void>>(() => ({ join: setJoin, quiz: setQuiz, group: setGroup }));
  return (
    <RoomBandsContext.Provider value={hosts}>
      <div className="room-bands" data-part="room-bands">
        {BAND_PLACES.map((place) => (
          <div key={place} ref={setters[place]} className="room-band-place" data-band-place={place} />
        ))}
      </div>
      {children}
    </RoomBandsContext.Provider>
  );
}

/** A band in its place of the container; outside a room (a lab, a test) it draws where it stands. */
export function InBandPlace({ place, children }: { place: BandPlace; children: ReactNode }) {
  const hosts = useContext(RoomBandsContext);
  if (!hosts) return <>{children}</>;
  const host = hosts[place];
  return host ? createPortal(children, host) : null;
}
