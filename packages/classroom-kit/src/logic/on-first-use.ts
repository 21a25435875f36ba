// A value made the first time it is asked for, then kept. For what is costly
// to build and not needed by every screen (ICU formatters, collators and
// segmenters cost milliseconds each), so that importing a module costs
// nothing until it is used.

export function onFirstUse<T>(make: () => T): () => T {
  let made = false;
  let value: T;
  return () => {
    if (!made) {
      value = make();
      made = true;
    }
    return value;
  };
}
