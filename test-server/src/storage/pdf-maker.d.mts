export interface PdfPages {
  /** One page per colour, each component 0..1. */
  colors: readonly (readonly [number, number, number])[];
  /** Page size in points. */
  size?: readonly [number, number];
  padBytes?: number;
  pagePad?: number;
}

export function makePdf(pages: PdfPages): Buffer;
