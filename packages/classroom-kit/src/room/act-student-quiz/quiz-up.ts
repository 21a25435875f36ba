// Whether a quiz screen is up over the room, for the layers that give way to it.

import { createContext } from 'react';

/** A quiz screen is up: the quick check card stays hidden. */
export const RoomQuizUpContext = createContext(false);
