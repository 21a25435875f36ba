// One page's thumbnail cell: the image, an empty page, a failure or a skeleton.

import { Icon } from '../../components/icon';
import { backgroundColor, backgroundPattern } from '../model/background';
import type { StripPage } from './types';

export function Thumb({ page, big }: { page: StripPage; big?: boolean }) {
  const bg = page.background ?? 'plain';
  const style = page.ratio && page.ratio < 16 / 9 ? { aspectRatio: String(page.ratio) } : undefined;
  let body;
  if (page.thumb) body = <img src={page.thumb} alt="" draggable={false} />;
  else if (page.load === 'error') body = <Icon name="ph-warning" small />;
  else if (page.load === 'ready' && !page.thumbWait) body = null;
  else body = <span className="bps-skeleton" aria-hidden="true" />;
  return (
    <span className="bps-thumb" data-big={big ? '' : undefined} data-bg-color={backgroundColor(bg)} data-bg-pattern={backgroundPattern(bg)} data-tall={style ? '' : undefined} style={style}>
      {body}
    </span>
  );
}
