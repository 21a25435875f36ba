// The leave confirmation's texts. The "saved" line is said only when nothing
// of the work is still on its way: an op not yet settled by the school or an
// image still uploading makes it the "kept on this device" line, whether the
// sync is online or not.

import type { StudentFocus } from '../../logic/focus';

export interface WorkOnLeave {
  /** The work board has content. */
  hasContent: boolean;
  /** Ops queued and not yet settled by the school. */
  pendingOps: number;
  imagesUploading: boolean;
}

export interface LeaveDialogKeys {
  title: 'leaveQ';
  text: 'leaveText';
  /** Added after the text, with a space. */
  work: 'leaveOnDevice' | 'leaveSaved' | null;
  go: 'leave';
  busy: 'leaving';
  safe: 'stayClass';
}

export function workUnsent(w: WorkOnLeave): boolean {
  return w.pendingOps > 0 || w.imagesUploading;
}

export function leaveDialogOf(w: WorkOnLeave | null): LeaveDialogKeys {
  const work = w && w.hasContent ? (workUnsent(w) ? 'leaveOnDevice' : 'leaveSaved') : null;
  return { title: 'leaveQ', text: 'leaveText', work, go: 'leave', busy: 'leaving', safe: 'stayClass' };
}

/** The leave button: the dialog, or under the focus lock only the hint. */
export function leaveAsk(focus: StudentFocus): 'dialog' | 'focusBlocked' {
  return focus === 'locking' || focus === 'on' ? 'focusBlocked' : 'dialog';
}
