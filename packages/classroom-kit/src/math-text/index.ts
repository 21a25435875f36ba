export { RichText, type RichTextProps } from './RichText';
export { MathChip, type MathChipProps } from './MathChip';
export { TypedMath } from './TypedMath';
export { CHIP_SIZE, LAYOUT_SIZE, chipBox, type ChipBox } from './chip-box';
export { dollarRuns, runKeys, runsHaveContent, type RichRun } from './runs';
export { TEXT_SYMBOLS, latexToText } from './text-form';
export { typedToLatex, typedToLatexFallback } from './typed';
export { spokenMath } from './spoken';
export { useMathEpoch } from './use-math-epoch';
