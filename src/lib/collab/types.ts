// What the board adapters hand the kit: the shapes its stage controller,
// workspace, saved-work list and formula boxes take from the application.


// The stage's shapes are the kit's own.
export type { FileKind, MediaKind, OpenedTab, StageBackend, StageMedia, StageTab, TabKind } from '@moravine/classroom-kit/board/stage';

export interface WorkDoneResult {
  done: boolean;
  doneAtMs: number | null;
  late: boolean;
  serverNowMs: number;
}

export interface MathTemplate {
  id: string;
  name: string;
  shortcut: string | null;
  latex: string;
}

export type MathTemplateSave = { ok: true; template: MathTemplate } | { ok: false; reason: string };

export interface MathTemplateBackend {
  list(): Promise<MathTemplate[]>;
  save(t: { id?: string | null; name: string; shortcut?: string | null; latex: string }): Promise<MathTemplateSave>;
  remove(id: string): Promise<boolean>;
}
