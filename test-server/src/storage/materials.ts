// Teaching material behind a stage tab: its file (an object of the store)
// or its link, and how far its upload and conversion got.

export const MATERIAL_KINDS = ['AUDIO', 'JPG', 'PDF', 'PNG', 'PPT', 'PPTX', 'WEB', 'YOUTUBE'] as const;
export const MATERIAL_STATUSES = ['CONVERTING', 'FAILED', 'MISSING', 'READY', 'UPLOADING'] as const;
export type MaterialKind = (typeof MATERIAL_KINDS)[number];
export type MaterialStatus = (typeof MATERIAL_STATUSES)[number];

export interface Material {
  id: string;
  kind: MaterialKind;
  status: MaterialStatus;
  fileName: string;
  /** The file in the object store; '' for a link (YouTube, a web page). */
  assetId: string;
  sourceUrl: string | null;
  durationMs: number;
  deletedAt: number | null;
}

/** A page's file is drawn from the material itself: a PDF page, or the picture. */
export function materialPageSuffix(m: Material, sourceIdx: number): string | null {
  if (m.status !== 'READY' || m.assetId === '' || m.deletedAt !== null) return null;
  if (m.kind === 'PDF') return sourceIdx >= 1 ? `#pdf-page=${sourceIdx}` : null;
  if (m.kind === 'PNG' || m.kind === 'JPG') return sourceIdx <= 1 ? '' : null;
  return null;
}
