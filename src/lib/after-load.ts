// Work that must not hold up the document's load: it starts on the turn after
// the load event (at once if the document has loaded), so that nothing it
// fetches is counted among the load's resources.

export interface LoadHost {
  document: { readonly readyState: DocumentReadyState };
  addEventListener(type: 'load', listener: () => void, options: { once: true }): void;
  setTimeout(fn: () => void, ms: number): unknown;
}

export function afterLoad<T>(start: () => Promise<T>, host: LoadHost = window): Promise<T> {
  return new Promise<void>((ready) => {
    const later = () => host.setTimeout(ready, 0);
    if (host.document.readyState === 'complete') later();
    else host.addEventListener('load', later, { once: true });
  }).then(start);
}
