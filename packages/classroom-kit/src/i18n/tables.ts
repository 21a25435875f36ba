// Every kit table by table language and namespace, as they travel with the front end.

import { recordsEn } from './tables/records.en';
import { recordsVi } from './tables/records.vi';
import { reviewEn } from './tables/review.en';
import { reviewVi } from './tables/review.vi';
import { roomEn } from './tables/room.en';
import { roomVi } from './tables/room.vi';

export type TableLang = 'vi' | 'en';
export type KitNamespace = 'room' | 'records' | 'review';
export type KitTable = Readonly<Record<string, string>>;

export const kitTables: Readonly<Record<TableLang, Readonly<Record<KitNamespace, KitTable>>>> = {
  vi: { room: roomVi, records: recordsVi, review: reviewVi },
  en: { room: roomEn, records: recordsEn, review: reviewEn },
};

export const tableLangs: readonly TableLang[] = ['vi', 'en'];

export type RoomKey = keyof typeof roomVi;
export type RecordsKey = keyof typeof recordsVi;
export type ReviewKey = keyof typeof reviewVi;
