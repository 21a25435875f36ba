// What the strip and the placeholders call a source, and the file kinds' icons.

import type { StageTab } from '../stage/types';
import type { StageT } from './texts';

export type StripIcon = 'chalkboard' | 'screencast' | 'cross' | 'play-circle' | 'waveform' | 'link' | 'group' | 'spinner' | 'pdf' | 'image' | 'presentation';

export function fileIcon(tab: StageTab): StripIcon {
  if (tab.kind === 'screen') return 'screencast';
  if (tab.deleted) return 'cross';
  if (tab.media) return tab.media.kind === 'youtube' ? 'play-circle' : tab.media.kind === 'audio' ? 'waveform' : 'link';
  if (tab.converting) return 'spinner';
  if (!tab.fileKind && tab.sourcePageCount <= 0) return 'group';
  if (tab.fileKind === 'pdf') return 'pdf';
  if (tab.fileKind === 'png' || tab.fileKind === 'jpg') return 'image';
  return 'presentation';
}

/** The name of a source for the student: the class board, a material's title, the shared screen; empty when unknown. */
export function sourceName(id: string, mainId: string, tabs: readonly StageTab[], t: StageT): string {
  if (id === mainId) return t('stripBoard');
  const tab = tabs.find((x) => x.boardId === id);
  if (!tab) return '';
  return tab.kind === 'screen' ? t('stripScreen') : tab.title;
}

export interface StripItem {
  id: string;
  kind: StripIcon;
  name: string;
  /** After the name: " · 5 trang", " · Đang chuẩn bị…". */
  suffix: string;
  tip: string;
  state: 'ok' | 'error' | 'busy';
}

export function stripItems(mainId: string, tabs: readonly StageTab[], t: StageT): StripItem[] {
  const out: StripItem[] = [{ id: mainId, kind: 'chalkboard', name: t('stripBoard'), suffix: '', tip: t('stripBoard'), state: 'ok' }];
  for (const tab of tabs) {
    const icon = fileIcon(tab);
    const id = tab.boardId;
    const n = tab.sourcePageCount;
    if (icon === 'screencast') out.push({ id, kind: icon, name: t('stripScreen'), suffix: '', tip: t('stripScreen'), state: 'ok' });
    else if (icon === 'cross') out.push({ id, kind: icon, name: tab.title, suffix: '', tip: t('stripDeleted', { title: tab.title }), state: 'error' });
    else if (tab.media) out.push({ id, kind: icon, name: tab.title, suffix: '', tip: tab.title, state: 'ok' });
    else if (icon === 'group') out.push({ id, kind: icon, name: tab.title || t('stripGroupWork'), suffix: '', tip: tab.title || t('stripGroupWork'), state: 'ok' });
    else if (icon === 'spinner') out.push({ id, kind: icon, name: tab.title, suffix: t('stripPreparing'), tip: t('stripPagesTip', { title: tab.title, n }), state: 'busy' });
    else out.push({ id, kind: icon, name: tab.title, suffix: t('stripPages', { n }), tip: t('stripPagesTip', { title: tab.title, n }), state: 'ok' });
  }
  return out;
}
