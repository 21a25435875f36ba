import type { ComponentType } from 'react';
import { AppCopiesSection } from './app-copies';
import { AlertSection, ButtonSection, IconSection, PatternSection, PillSection } from './basics';
import { BoardCanvasSection } from './board-canvas';
import { BoardInputSection } from './board-input';
import { BoardRenderSection } from './board-render';
import { BoardStudentSection } from './board-student';
import { FocusSection } from './focus';
import { KeysSection } from './keys';
import { MathBoxSection } from './math-box';
import { MathFrameSection } from './math-frame';
import { MathFrameChipsSection } from './math-frame-chips';
import { MathRenderSection } from './math-render';
import { MediaSection } from './media';
import { MenuSection } from './menu';
import { PdfPagesSection } from './pdf-pages';
import { ReviewStaffSection } from './review-staff';
import { TipsSection } from './tips';
import { FitNameSection, ToastSection } from './toast';
import { UpdateSection } from './update';
import { WallSection } from './wall';

export interface LabSection {
  id: string;
  title: string;
  Body: ComponentType;
}

export const SECTIONS: LabSection[] = [
  { id: 'button', title: 'Button', Body: ButtonSection },
  { id: 'icon', title: 'Icon and Spinner', Body: IconSection },
  { id: 'alert', title: 'Alert', Body: AlertSection },
  { id: 'pattern', title: 'Pattern', Body: PatternSection },
  { id: 'pill', title: 'StatusPill', Body: PillSection },
  { id: 'app', title: 'The app’s Button, Alert and Pattern', Body: AppCopiesSection },
  { id: 'toast', title: 'Toast', Body: ToastSection },
  { id: 'update', title: 'Update banner', Body: UpdateSection },
  { id: 'fitname', title: 'FitName', Body: FitNameSection },
  { id: 'menu', title: 'FloatMenu', Body: MenuSection },
  { id: 'tips', title: 'Icon tooltips', Body: TipsSection },
  { id: 'keys', title: 'Command palette, shortcut sheet and own keys', Body: KeysSection },
  { id: 'focus', title: 'Focus helpers', Body: FocusSection },
  { id: 'wall', title: 'Wall snap', Body: WallSection },
  { id: 'media', title: 'Local preview, tune and network probe', Body: MediaSection },
  { id: 'board-input', title: 'Board input on a board engine', Body: BoardInputSection },
  { id: 'board-render', title: 'Board renderer (Canvas 2D)', Body: BoardRenderSection },
  { id: 'board-canvas', title: 'Board canvas and view controls', Body: BoardCanvasSection },
  { id: 'board-student', title: 'Student board screen', Body: BoardStudentSection },
  { id: 'math-render', title: 'Formulas painted from the engine’s layouts', Body: MathRenderSection },
  { id: 'math-box', title: 'Formula box', Body: MathBoxSection },
  { id: 'math-frame', title: 'Formula editor frame on a board engine', Body: MathFrameSection },
  { id: 'math-frame-chips', title: 'Formula frame chips and unsaved formulas (scripted module)', Body: MathFrameChipsSection },
  { id: 'pdf-pages', title: 'PDF pages with pdf.js', Body: PdfPagesSection },
  { id: 'review-staff', title: 'Session review, staff view', Body: ReviewStaffSection },
];
