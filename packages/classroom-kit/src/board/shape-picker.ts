// The shape menu of the student's tool column: the shapes in their rows and
// the sides of the regular polygon.
// Imported as '@moravine/classroom-kit/board/shape-picker'.

export { ShapePicker, type ShapePickerProps } from './shape-picker/ShapePicker';
