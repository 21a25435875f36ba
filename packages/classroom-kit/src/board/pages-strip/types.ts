// One page of the strip, and what the strip is given.

import type { ReactNode } from 'react';
import type { Background } from '../model/background';
import type { Translate } from '../screens/texts';

export interface StripPage {
  id: string;
  /** Data URL of the thumbnail, or none. */
  thumb: string | null;
  load: 'idle' | 'loading' | 'ready' | 'error';
  /** The teacher's assignment title. */
  title?: string;
  /** Width / height of a tall document page; none = 16:9. */
  ratio?: number;
  /** No thumbnail yet: the background image has not arrived. */
  thumbWait?: boolean;
  background?: Background;
  /** The pages panel offers to delete it (default true). */
  deletable?: boolean;
}

export interface PageStripProps {
  t: Translate;
  pages: readonly StripPage[];
  currentId: string;
  readOnly?: boolean;
  canAdd?: boolean;
  /** The student strip of a board reviewed after class. */
  student?: boolean;
  labelSuffix?: string;
  onGo?: (id: string) => void;
  onAdd?: () => void;
  onDelete?: (id: string) => void;
  /** A new background for the current page (the full strip's panel). */
  onBackground?: (b: Background) => void;
  /** Placed after the strip. */
  end?: ReactNode;
  /** A name per page instead of "Trang n". */
  nameOf?: (page: StripPage, n: number) => string;
  /** Instead of "n/m". */
  countText?: string;
  /** Pages a board holds at most. */
  limit?: number;
}
