// What the formula box needs from the board engine while one formula is open.

import type { Family } from '../api';
import type { EditCommand, EditOutput } from '../edit-record';

export type MathNoticeKind = 'put' | 'edited' | 'deleted';

export interface MathBoxState {
  /** The open formula, or null once it closed. */
  id: string | null;
  /** A new formula (not yet on the board). */
  isNew: boolean;
  /** The formula stands inside a text box. */
  inText: boolean;
  /** Delete is offered: an existing standalone formula. */
  canDelete: boolean;
  /** The formula ended as an unsaved formula instead of going up. */
  unsaved: boolean;
}

export interface MathBoxHost {
  /** One editor command; null when the session refused it or is gone. */
  mathExec(command: EditCommand): EditOutput | null;
  /** Why the last command was refused, or null. */
  mathRejected(): string | null;
  /** One undo (-1) or redo (1) step of the formula. */
  mathUndoStep(dir: -1 | 1): void;
  finishMath(): void;
  cancelMath(): void;
  deleteEditingMath(): void;
  noteMath(kind: MathNoticeKind): void;
  mathGrade(): number;
  mathFamily(): Family;
  /** Typing context language and subject. */
  typingNow(): { language: 'vi' | 'en'; label: string };
  getState(): MathBoxState;
}

/** The box's handle for the board: a tap on the k-th empty hole of the formula. */
export interface MathBoxApi {
  selectHole?: (k: number) => void;
}
