// For tests of screens fed names of any length: names of 100 KB, and the
// longest text a rendered screen shows or speaks.

export const HUGE_CHARS = 100_000;

/** `unit` repeated to 100 000 characters; a unit without blanks makes one unbroken word. */
export const hugeName = (unit: string): string => unit.repeat(Math.ceil(HUGE_CHARS / unit.length));

// Attributes a reader sees or hears.
const SHOWN_ATTRIBUTES = ['title', 'aria-label', 'aria-description', 'alt', 'placeholder', 'aria-valuetext'];

/** The length of the longest text node or shown attribute under `root`. */
export function longestShown(root: Element): number {
  let longest = 0;
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let n: Node | null = root; n; n = walker.nextNode()) {
    if (n.nodeType === 3) longest = Math.max(longest, (n as Text).data.length);
    else for (const a of SHOWN_ATTRIBUTES) longest = Math.max(longest, (n as Element).getAttribute(a)?.length ?? 0);
  }
  return longest;
}
