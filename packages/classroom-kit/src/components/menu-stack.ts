// The floating menus open right now, in the order they opened. A menu
// opened from inside another is its child: a press or scroll in the child
// still counts as inside the parent, and Escape belongs to the innermost one.

export interface OpenMenu {
  el: HTMLElement | null;
  parent: OpenMenu | null;
}

const open: OpenMenu[] = [];

export function pushMenu(m: OpenMenu): void {
  if (!open.includes(m)) open.push(m);
}

export function dropMenu(m: OpenMenu): void {
  const at = open.indexOf(m);
  if (at >= 0) open.splice(at, 1);
}

function within(m: OpenMenu, root: OpenMenu): boolean {
  for (let p: OpenMenu | null = m; p; p = p.parent) if (p === root) return true;
  return false;
}

/** The innermost menu: one with no open child, the latest opened of those. */
export function isTopMenu(m: OpenMenu): boolean {
  const leaves = open.filter((o) => !open.some((x) => x !== o && within(x, o)));
  return leaves[leaves.length - 1] === m;
}

/** Whether `node` lies in `m` or in a menu opened from inside it. */
export function inMenuOrAbove(m: OpenMenu, node: Node | null): boolean {
  if (!node) return false;
  return open.some((o) => within(o, m) && !!o.el?.contains(node));
}
