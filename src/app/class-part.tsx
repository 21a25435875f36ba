// The class's code as one part fetched on the way into class: warmed while
// the home screen is idle, waited for by the class routes.

import { useEffect } from 'react';
import { createChunk, whenIdle } from './chunk';
import { chunkScreen } from './chunk-screen';

export const classPart = createChunk(() =>
  import('../screens/class-part').then((part) => {
    part.startClassPart();
    return part;
  }),
);

export const SubjectLinkRoute = chunkScreen(classPart, (part) => part.SubjectLinkScreen);
export const StudentCheckRoute = chunkScreen(classPart, (part) => part.StudentCheckScreen);
export const StudentRoomRoute = chunkScreen(classPart, (part) => part.StudentRoomScreen);
export const SavedWorksRoute = chunkScreen(classPart, (part) => part.SavedWorksScreen);
export const BoardReviewRoute = chunkScreen(classPart, (part) => part.BoardReviewScreen);

/** Placed beside a screen that leads into class: once it has painted and the page is idle, the class's code is fetched. */
export function WarmClass() {
  useEffect(() => whenIdle(() => classPart.warm()), []);
  return null;
}
