// The student's photo button with its file, webcam and crop steps. Imported as '@moravine/classroom-kit/board/AddImageSheet'.

export { AddImageSheet, type AddImageSheetProps } from './add-image/AddImageSheet';
export { addImageT, ACCEPTED_FILES } from './add-image/texts';
