// What the application gives the kit for student photos, and what its
// failures mean to the queue.

export interface StudentImageUploaded {
  assetId: string;
  url: string;
  /** The board's photo count after this upload; absent when the board does not count. */
  used?: number;
  limit?: number;
}

export interface StudentImageQuota {
  counted: boolean;
  used: number;
  limit: number;
  maxBytes: number;
}

export interface StudentImageBackend {
  upload(file: File, progress: (pct: number) => void): Promise<StudentImageUploaded>;
  quota?(): Promise<StudentImageQuota>;
}

/**
 * `network`: the server is unreachable or in trouble (keep and retry);
 * `limit`: the board is full; `refused`: refused for good (drop, show its message).
 */
export type StudentImageError =
  | { kind: 'network'; message?: string }
  | { kind: 'limit'; limit?: number; message?: string }
  | { kind: 'refused'; message: string; reason?: string };

export function isStudentImageError(e: unknown): e is StudentImageError {
  if (typeof e !== 'object' || e === null) return false;
  const k = (e as { kind?: unknown }).kind;
  return k === 'network' || k === 'limit' || k === 'refused';
}

/** A photo board's kind, for the limits and the texts. */
export type ImageBoardKind = 'work' | 'group';

/** The photo limit used until the server tells one. */
export function imageLimitOf(kind: ImageBoardKind): number {
  return kind === 'group' ? 20 : 10;
}
