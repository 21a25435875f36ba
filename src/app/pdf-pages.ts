// PDF pages on boards, strips, the stage and the review: the kit's page
// cache opens files with pdf.js through the application's opener.

import { setPdfOpener } from '@moravine/classroom-kit/board/pdf/opener';
import { openPdfUrl } from '../lib/collab/pdf-open';

export function installPdfOpener(): void {
  setPdfOpener(openPdfUrl);
}
