// Copy, cut and paste of the page while the student may write, and files
// dropped on the frame. The decisions are plain functions over what the
// event carries; `attachClipboard` and `attachDrop` are the thin glue.

import { isTextField } from '../input/text-field';
import { PASTE_STEP } from './constants';

/** What the engine offers for the clipboard; each is optional until its part exists. */
export interface ClipboardPort {
  getState(): { canWrite: boolean; selection: readonly string[] };
  /** The marker of the copied selection, put on the clipboard as plain text. */
  copySelection?(): string | null;
  cutSelection?(): string | null;
  /** The marker of the last internal copy, or null. */
  clipMarker?(): string | null;
  pasteClip?(): void;
  pasteText?(text: string, html: string | null): void;
  insertImage?(file: File | Blob, at?: { x: number; y: number }): unknown;
  /** The centre of the visible area, board units. */
  viewCenter?(): { x: number; y: number };
}

export interface ClipEventFacts {
  kind: 'copy' | 'cut' | 'paste';
  /** Another handler already took it. */
  handled: boolean;
  /** From a text field, an editable element or the formula key sink. */
  fromField: boolean;
  /** The frame is detached or inside a hidden element. */
  frameGone: boolean;
  canWrite: boolean;
  hasSelection: boolean;
  images: number;
  text: string;
  marker: string | null;
}

export type ClipAction =
  | { do: 'none' }
  | { do: 'copy' | 'cut' }
  | { do: 'images'; count: number }
  | { do: 'clip' }
  | { do: 'text' };

export function clipAction(f: ClipEventFacts): ClipAction {
  if (f.handled || f.fromField || f.frameGone || !f.canWrite) return { do: 'none' };
  if (f.kind !== 'paste') return f.hasSelection ? { do: f.kind } : { do: 'none' };
  if (f.images > 0) return { do: 'images', count: f.images };
  if (f.marker && f.text === f.marker) return { do: 'clip' };
  if (f.text.trim() !== '') return { do: 'text' };
  return { do: 'none' };
}

/** Where the i-th of several inserted images goes: each next one 24 units further. */
export function offsetAt(at: { x: number; y: number }, i: number): { x: number; y: number } {
  return { x: at.x + i * PASTE_STEP, y: at.y + i * PASTE_STEP };
}

interface ElementLike {
  isConnected?: boolean;
  closest?(selector: string): unknown;
}

/** The formula editor's key sink is marked with this attribute. */
export const KEY_SINK_ATTR = 'data-math-sink';

export function isFieldTarget(target: unknown): boolean {
  if (isTextField(target)) return true;
  const el = target as ElementLike | null;
  return !!el && typeof el.closest === 'function' && el.closest(`[${KEY_SINK_ATTR}], [contenteditable="true"], [contenteditable=""]`) !== null;
}

export function frameGone(frame: ElementLike & { offsetParent?: unknown; getClientRects?(): { length: number } }): boolean {
  if (frame.isConnected === false) return true;
  if (frame.closest?.('[hidden], [aria-hidden="true"], [inert]')) return true;
  return typeof frame.getClientRects === 'function' && frame.getClientRects().length === 0;
}

const imageFiles = (list: FileList | readonly File[] | null | undefined): File[] =>
  Array.from(list ?? []).filter((f) => f.type.startsWith('image/'));

export function attachClipboard(doc: Document, frame: HTMLElement, port: ClipboardPort): () => void {
  const on = (kind: 'copy' | 'cut' | 'paste') => (e: ClipboardEvent) => {
    const data = e.clipboardData;
    const s = port.getState();
    const files = kind === 'paste' ? imageFiles(data?.files) : [];
    const text = kind === 'paste' ? (data?.getData('text/plain') ?? '') : '';
    const act = clipAction({
      kind,
      handled: e.defaultPrevented,
      fromField: isFieldTarget(e.target),
      frameGone: frameGone(frame),
      canWrite: s.canWrite,
      hasSelection: s.selection.length > 0,
      images: files.length,
      text,
      marker: port.clipMarker?.() ?? null,
    });
    switch (act.do) {
      case 'none':
        return;
      case 'copy':
      case 'cut': {
        const marker = act.do === 'copy' ? port.copySelection?.() : port.cutSelection?.();
        if (!marker || !data) return;
        data.setData('text/plain', marker);
        e.preventDefault();
        return;
      }
      case 'images': {
        const centre = port.viewCenter?.();
        files.forEach((file, i) => port.insertImage?.(file, centre && i > 0 ? offsetAt(centre, i) : undefined));
        e.preventDefault();
        return;
      }
      case 'clip':
        port.pasteClip?.();
        e.preventDefault();
        return;
      case 'text':
        port.pasteText?.(text, data?.getData('text/html') || null);
        e.preventDefault();
        return;
    }
  };
  const copy = on('copy');
  const cut = on('cut');
  const paste = on('paste');
  doc.addEventListener('copy', copy);
  doc.addEventListener('cut', cut);
  doc.addEventListener('paste', paste);
  return () => {
    doc.removeEventListener('copy', copy);
    doc.removeEventListener('cut', cut);
    doc.removeEventListener('paste', paste);
  };
}

export interface DropFacts {
  canWrite: boolean;
  hasFiles: boolean;
}

/** A drag over the frame: the copy effect when it carries files the student may put down. */
export const dropAccepts = (f: DropFacts): boolean => f.canWrite && f.hasFiles;

export function attachDrop(frame: HTMLElement, port: ClipboardPort, toBoard: (x: number, y: number) => { x: number; y: number }): () => void {
  const carriesFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes('Files');
  const over = (e: DragEvent) => {
    if (!dropAccepts({ canWrite: port.getState().canWrite, hasFiles: carriesFiles(e) })) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
  };
  const drop = (e: DragEvent) => {
    if (!dropAccepts({ canWrite: port.getState().canWrite, hasFiles: carriesFiles(e) })) return;
    e.preventDefault();
    const at = toBoard(e.clientX, e.clientY);
    Array.from(e.dataTransfer?.files ?? []).forEach((file, i) => port.insertImage?.(file, offsetAt(at, i)));
  };
  frame.addEventListener('dragover', over);
  frame.addEventListener('drop', drop);
  return () => {
    frame.removeEventListener('dragover', over);
    frame.removeEventListener('drop', drop);
  };
}
