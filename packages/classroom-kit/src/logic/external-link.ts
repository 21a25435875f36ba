// Outside links in the kit (chat messages, lesson material) are anchors with
// target="_blank". A host that opens links its own way, like the desktop
// shell, installs an opener; without one the anchor does its usual thing.

export type ExternalLinkOpener = (href: string) => void;

let opener: ExternalLinkOpener | null = null;

export function setExternalLinkOpener(next: ExternalLinkOpener | null): void {
  opener = next;
}

export { setExternalLinkOpener as setChatLinkOpener };

/** Click handler of an outside link. */
export function openExternalLink(event: { preventDefault(): void }, href: string): void {
  if (!opener) return;
  event.preventDefault();
  opener(href);
}
