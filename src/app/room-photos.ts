// What a student board of the class needs for photos: the engine's uploader
// for pasted and dropped files, the student photo backend of the button,
// and the way inserted photos load (their signed address is asked for
// each load, since it expires). One set per board, shared by the work's
// controller and the screen that shows it.

import type { ApolloClient } from '@apollo/client';
import { photosWaiting, type StudentImageBackend } from '@moravine/classroom-kit/board/student-image';
import { kitTables } from '@moravine/classroom-kit/i18n/tables';
import { imageUploader } from '../lib/collab';
import { studentImageBackend } from '../lib/student-images';
import { boardImageOptions, type BoardImageOptions } from './room-images';

export interface BoardPhotoOptions extends BoardImageOptions {
  uploadImage: (file: Blob) => Promise<{ assetId: string; url: string }>;
  studentImages: StudentImageBackend;
}

const made = new WeakMap<ApolloClient, Map<string, BoardPhotoOptions>>();

export function boardPhotoOptions(client: ApolloClient, boardId: string): BoardPhotoOptions {
  let byBoard = made.get(client);
  if (!byBoard) made.set(client, (byBoard = new Map()));
  const had = byBoard.get(boardId);
  if (had) return had;
  const o: BoardPhotoOptions = {
    ...boardImageOptions(client, boardId),
    uploadImage: imageUploader(client, boardId),
    studentImages: studentImageBackend(client, boardId),
  };
  byBoard.set(boardId, o);
  return o;
}

/** The window's close while photos wait: the student is asked first, in the class language. */
export function photosOnClose(language: () => 'VI' | 'EN', confirm: (text: string) => boolean = (text) => window.confirm(text)) {
  return {
    waiting: photosWaiting,
    confirm: () => {
      const room = kitTables[language() === 'EN' ? 'en' : 'vi'].room;
      return confirm(`${room.leaveQ ?? ''} ${room.leaveOnDevice ?? ''}`.trim());
    },
  };
}
