// Texts of the classroom kit: tables, registration and the subject's language.

export { addReviewStrings, addRoomStrings } from './strings';
export { kitTables, type KitNamespace, type RoomKey, type RecordsKey, type ReviewKey, type TableLang } from './tables';
export { i18nOptions } from './options';
export {
  RoomLanguageProvider,
  RoomLanguageScope,
  tableLang,
  useReviewT,
  useRoomLanguage,
  useRoomT,
  type Lookup,
  type RoomLanguage,
  type TextOptions,
} from './language';
