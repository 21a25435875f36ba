// What the class part does as it arrives.

import i18next from 'i18next';
import { ensureCoreRuntime } from '@moravine/classroom-kit/board/core/load';
import { addReviewStrings, addRoomStrings } from '@moravine/classroom-kit/i18n/strings';

/**
 * The board core starts loading as soon as the class's code is here, so it
 * is ready before the first board shows (a board made before it is there is
 * told when it arrives); the kit's tables, which came with the part, join
 * the page's texts.
 */
export function startClassPart(): void {
  void ensureCoreRuntime();
  addRoomStrings(i18next);
  addReviewStrings(i18next);
}
