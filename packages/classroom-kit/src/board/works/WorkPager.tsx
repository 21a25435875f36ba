// Previous and next through a work's pages, with where the student is.

import { Button } from '../../components/button';
import { Icon } from '../../components/index';
import type { Translate } from '../screens/texts';

export interface WorkPagerProps {
  /** 1-based. */
  position: number;
  count: number;
  student?: boolean;
  label: string;
  go(position: number): void;
  t: Translate;
}

export function WorkPager({ position, count, student, label, go, t }: WorkPagerProps) {
  return (
    <nav className="work-pager" data-part="work-pager" aria-label={label}>
      <Button variant="secondary" student={student} data-part="work-prev" aria-label={t('prevPage')} disabled={position <= 1} onClick={() => go(position - 1)}>
        <Icon name="ph-caret-left" />
      </Button>
      <span className="work-pager-pos" data-part="work-page-pos" aria-live="polite">
        {t('pageOf', { n: position, m: count })}
      </span>
      <Button variant="secondary" student={student} data-part="work-next" aria-label={t('nextPage')} disabled={position >= count} onClick={() => go(position + 1)}>
        <Icon name="ph-caret-right" />
      </Button>
    </nav>
  );
}
