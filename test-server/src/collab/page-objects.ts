// A page's objects by id, counting how many hold each z-key, so that the
// free key for a newcomer is a map lookup rather than a walk over the page:
// a class board's page holds thousands of strokes and every stroke asks.

import type { ServerObject } from './board-state';

export class PageObjects extends Map<string, ServerObject> {
  private zKeys = new Map<string, number>();

  override set(id: string, so: ServerObject): this {
    const old = super.get(id);
    if (old) this.release(old.obj.zKey);
    this.zKeys.set(so.obj.zKey, (this.zKeys.get(so.obj.zKey) ?? 0) + 1);
    return super.set(id, so);
  }

  override delete(id: string): boolean {
    const old = super.get(id);
    if (!old) return false;
    this.release(old.obj.zKey);
    return super.delete(id);
  }

  override clear(): void {
    this.zKeys.clear();
    super.clear();
  }

  /** Whether an object other than `selfId` holds `key`. */
  keyTaken(key: string, selfId: string): boolean {
    const n = this.zKeys.get(key) ?? 0;
    return n - (super.get(selfId)?.obj.zKey === key ? 1 : 0) > 0;
  }

  private release(key: string): void {
    const n = (this.zKeys.get(key) ?? 0) - 1;
    if (n > 0) this.zKeys.set(key, n);
    else this.zKeys.delete(key);
  }
}
