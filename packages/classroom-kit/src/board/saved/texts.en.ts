// Texts of the saved-work list and its viewer in English.

import type { SavedKey } from './texts.vi';

export const savedEn: Readonly<Record<SavedKey, string>> = {
  title: 'Saved work',
  lead: 'Work you do in class is saved to your account. Open it any time.',
  filter: 'Filter by class',
  all: 'All',
  tabCount: '{{n}} pieces of work',
  loading: 'Loading saved work…',
  loadFailed: 'Could not load saved work',
  loadFailedText: 'Check the network, then press Try again.',
  retry: 'Try again',
  empty: 'No work yet',
  emptyText: 'Work you do in class will show up here by itself.',
  pages: '{{count}} pages',
  sendingPages: 'Sending the last {{count}} pages…',
  savedAt: 'Saved {{t}}',
  otherDevice: 'Work done on {{device}} has not been sent yet. Open the app on that device; once it is online the work is sent by itself.',
  someDevice: 'another device',
  open: 'Open',
  openNamed: 'Open — {{title}}',
  back: 'Back',
  viewOnly: 'View only',
  pageLoading: 'Loading page…',
  teacherPage: "Teacher's board — page {{n}}",
  page: 'Page {{n}}',
  pageOf: 'Page {{n}} / {{m}}',
  pager: 'Work pages',
  prevPage: 'Previous page',
  nextPage: 'Next page',
  zoom: 'Zoom the board',
};
