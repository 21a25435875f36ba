// A browser context for the suites. Chromium says it is offline on a
// machine whose only network is loopback, and the client then waits for the
// network to come back; the suites reach only 127.0.0.1 and need the online
// state of a machine with a network, so every page says it is online.
export async function newContext(browser, options = {}) {
  const context = await browser.newContext(options);
  await context.addInitScript(() => {
    Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => true });
  });
  return context;
}
