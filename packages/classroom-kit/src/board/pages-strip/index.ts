// The student's page strip in its read-only, student and full forms.

export { PageStrip } from './PageStrip';
export { PagesPanel } from './PagesPanel';
export { countButtonName, panelDeletes, rowScrollFor, stripKey, thumbName, STRIP_PAGE_LIMIT } from './strip-logic';
export type { PageStripProps, StripPage } from './types';
