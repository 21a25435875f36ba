// What a student board of the class needs for photos: the engine's uploader
// for pasted and dropped files, the student photo backend of the button,
// and the way inserted photos load (their signed address is asked for
// each load, since it expires). One set per board, shared by the work's
// controller and the screen that shows it.

import type { ApolloClient } from '@apollo/client';
import { defaultImageLoad } from '@moravine/classroom-kit/board/watch';
import { photosWaiting, type StudentImageBackend } from '@moravine/classroom-kit/board/student-image';
import { kitTables } from '@moravine/classroom-kit/i18n/tables';
import { assetUrlResolver, imageUploader } from '../lib/collab';
import { studentImageBackend } from '../lib/student-images';

/** Stands for an asset whose signed address is asked for when it loads. */
const ASSET = 'moravine-asset:';

export interface BoardPhotoOptions {
  uploadImage: (file: Blob) => Promise<{ assetId: string; url: string }>;
  assetUrl: (assetId: string) => string;
  loadImage: (url: string) => Promise<unknown>;
  studentImages: StudentImageBackend;
}

const made = new WeakMap<ApolloClient, Map<string, BoardPhotoOptions>>();

export function boardPhotoOptions(client: ApolloClient, boardId: string): BoardPhotoOptions {
  let byBoard = made.get(client);
  if (!byBoard) made.set(client, (byBoard = new Map()));
  const had = byBoard.get(boardId);
  if (had) return had;
  const resolve = assetUrlResolver(client);
  const o: BoardPhotoOptions = {
    uploadImage: imageUploader(client, boardId),
    assetUrl: (assetId) => ASSET + assetId,
    loadImage: async (url) => defaultImageLoad(url.startsWith(ASSET) ? await resolve(url.slice(ASSET.length)) : url),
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
