// The formula box and the rules it is made of.

export { MathBox, type MathBoxProps } from './box/MathBox';
export { Glyph, glyphScale } from './box/Glyph';
export type { MathBoxApi, MathBoxHost, MathBoxState, MathNoticeKind } from './box/host';
export * from './box/constants';
export { tabsFor, packData, isTemplate, type Tab, type PackData } from './box/tabs';
export { backspaceSource, xAsTimes, starStays } from './box/source-edits';
export { matchShortcut } from './box/suggest';
export { doneVerdict, tooLongVerdict, previewNote } from './box/verdict';
