// The banner of a student who is gone from the session.

import type { Banner } from '../../app/entry-steps';
import { FORBIDDEN_TEXT, LINK_INVALID_TEXT } from '../../app/entry-steps';

export function lobbyGoneBanner(link: boolean): Banner {
  return link
    ? { kind: 'info', title: LINK_INVALID_TEXT, text: 'Kiểm tra lại liên kết, hoặc xin liên kết mới từ nhà trường.' }
    : { kind: 'info', title: FORBIDDEN_TEXT };
}
