// The work's place while its board is made: a busy frame named after the
// work, a skeleton of the page and the brand's waiting mark.

import { BrandWait } from '../../components/brand-wait';
import './workspace.css';

export function WorkspaceLoading({ name, text }: { name: string; text: string }) {
  return (
    <section className="room-loading work-loading" role="region" aria-label={name} aria-busy="true" data-part="workspace-loading">
      <div className="work-loading-page" aria-hidden="true" />
      <BrandWait size="sm" />
      <span role="status">{text}</span>
    </section>
  );
}
