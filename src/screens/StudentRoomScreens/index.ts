// The student's way into a live class and out of it: the device check where
// the entry is asked for, the room route (lobby, class, block or notice), the
// blocked screens and the notice page after a stay, and the entry attempt
// they share. The router imports the two routed screens from here.

export { StudentCheckScreen } from './StudentCheckScreen';
export { StudentRoomScreen } from './StudentRoomScreen';
