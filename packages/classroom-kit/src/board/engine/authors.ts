// Author name tags of a page: one per author, at the top-right corner of
// their newest object, fading with the age of that object here.

import { hitBox } from '../model/boxes';
import type { PageState } from '../model/types';
import { AUTHOR_TAGS_MAX, spreadTags, tagAlpha, TAG_MIN_ALPHA, type AuthorTag } from '../writers/writers';

export interface AuthorTagInput {
  page: PageState;
  owners: ReadonlyMap<string, string>;
  nameOf(uid: string): string;
  /** Left out (teachers and assistants, except on a group board). */
  skip(uid: string): boolean;
  /** Local time an object was added here, when known. */
  addedAt(id: string): number | undefined;
  now: number;
  /** A review image: every named owner, fully opaque. */
  still?: boolean;
}

export function authorTagsOf(i: AuthorTagInput): AuthorTag[] {
  const newest = new Map<string, string>();
  // The page keeps objects in the order they were added: the last one per author wins.
  for (const id of i.page.objects.keys()) {
    const uid = i.owners.get(id);
    if (!uid || i.skip(uid)) continue;
    newest.delete(uid);
    newest.set(uid, id);
  }
  const tags: AuthorTag[] = [];
  for (const [uid, id] of newest) {
    const name = i.nameOf(uid);
    if (!name) continue;
    const b = hitBox(i.page.objects.get(id)!);
    const at = i.addedAt(id);
    tags.push({ id: `tag-${uid}`, uid, name, x: b.x1, y: b.y0, alpha: i.still ? 1 : tagAlpha(at === undefined ? null : i.now - at) });
  }
  return spreadTags(tags.slice(-AUTHOR_TAGS_MAX));
}

export function tagsFading(tags: readonly AuthorTag[]): boolean {
  return tags.some((t) => t.alpha > TAG_MIN_ALPHA);
}
