// The tool column's buttons, top to bottom, with their names, titles and
// states. Pure, so the order and the wording are tested without a page.

import { isApple } from '../../logic/keys';
import { followsLockedLead } from '../viewui/view-port';
import { mathInsertLabelFor } from '../input/math-key';
import type { Tool } from '../model/vocab';
import { tierT, type UiLevel } from '../screens/levels';
import type { Translate } from '../screens/texts';
import type { ToolbarState } from './engine-port';

export type ColumnTool = Exclude<Tool, 'image' | 'shape'>;

export type ColumnItem =
  | { kind: 'tool'; tool: ColumnTool; label: string; title: string; pressed: boolean; disabled: boolean; busy?: boolean }
  | { kind: 'image'; label: string; title: string; busy: boolean }
  | { kind: 'shape'; label: string; pressed: boolean }
  | { kind: 'extra' }
  | { kind: 'ink'; label: string }
  | { kind: 'sep'; id: string }
  | { kind: 'undo' | 'redo'; label: string; title: string; disabled: boolean };

export const TOOL_KEY: Readonly<Record<ColumnTool, string>> = {
  select: 'V',
  hand: 'M',
  pen: 'P',
  highlight: 'H',
  eraser: 'E',
  text: 'T',
  math: 'F',
  laser: 'L',
};

const LABEL: Readonly<Record<ColumnTool, string>> = {
  select: 'toolSelect',
  hand: 'toolHand',
  pen: 'toolPen',
  highlight: 'toolHighlight',
  eraser: 'toolEraser',
  text: 'toolText',
  math: 'toolMath',
  laser: 'toolLaser',
};

export interface ColumnOptions {
  level: UiLevel;
  shortcuts: boolean;
  noImage: boolean;
  extra: boolean;
  userAgent?: string;
  /** The formula button was pressed and the formula module is loading. */
  mathLoading?: boolean;
}

/** The teacher leads the view: the hand tool has nothing to move. */
export function teacherLeads(s: Pick<ToolbarState, 'viewLocked' | 'viewUi'>): boolean {
  return s.viewLocked || (s.viewUi.role === 'follower' && s.viewUi.mode === 'follow' && s.viewUi.locked);
}

export function columnItems(t: Translate, s: ToolbarState, o: ColumnOptions): ColumnItem[] {
  const tt = tierT(t, o.level);
  const ua = o.userAgent ?? globalThis.navigator?.userAgent ?? '';
  const apple = isApple(ua);
  const keyed = (label: string, key: string) => (o.shortcuts ? `${label} (${key})` : label);
  const tool = (tool: ColumnTool): Extract<ColumnItem, { kind: 'tool' }> => {
    const label = tt(LABEL[tool]);
    let title = keyed(label, TOOL_KEY[tool]);
    let disabled = false;
    if (tool === 'hand') {
      const leads = teacherLeads(s);
      disabled = leads || !s.viewUi.zoomed;
      title += ` — ${leads ? tt('handFollowing') : !s.viewUi.zoomed ? tt('handNotZoomed') : tt('handWhy')}`;
    }
    if (tool === 'math' && s.tool === 'text') title = t('mathInline', { key: mathInsertLabelFor(ua) });
    return { kind: 'tool', tool, label, title, pressed: s.tool === tool, disabled };
  };
  const items: ColumnItem[] = (['select', 'hand', 'pen', 'highlight', 'eraser', 'text'] as const).map(tool);
  // The formula module loads on the button's first press; only a module that failed for good hides it.
  if (s.mathOn || !s.mathFailed) items.push(!s.mathOn && o.mathLoading ? { ...tool('math'), busy: true } : tool('math'));
  if (!o.noImage) {
    const label = tt('toolImage');
    items.push({ kind: 'image', label, title: s.uploading ? t('imageUploading') : label, busy: s.uploading });
  }
  items.push({ kind: 'shape', label: tt('toolShape'), pressed: s.tool === 'shape' });
  if (o.extra) items.push({ kind: 'extra' });
  if (s.canLaser) items.push(tool('laser'));
  items.push({ kind: 'sep', id: 'ink' }, { kind: 'ink', label: tt('toolInk') }, { kind: 'sep', id: 'undo' });
  const undoKey = apple ? '⌘Z' : 'Ctrl+Z';
  const redoKey = apple ? '⇧⌘Z' : 'Ctrl+Shift+Z';
  const undo = tt('undo');
  const redo = tt('redo');
  items.push(
    { kind: 'undo', label: undo, title: keyed(undo, undoKey), disabled: !s.canUndo },
    { kind: 'redo', label: redo, title: keyed(redo, redoKey), disabled: !s.canRedo },
  );
  return items;
}
