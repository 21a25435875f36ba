// The tool column's pop-ups: ink colours, stroke and text sizes, text styles
// and line style, and the face of the ink button.
// Imported as '@moravine/classroom-kit/board/components'.

export { InkPop, InkFace, inkCss, type InkPopProps } from './components/ink-pop';
