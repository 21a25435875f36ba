// Start-up steps whose real pieces come with later work. Each one is named
// for what replaces it, so the entry module keeps its full order today.

import { focusBridge } from '../lib/shell';

/**
 * Until the focus controller exists: a page reloaded during a focus lock
 * must not leave the machine locked, so every lock is released at start.
 */
export function installFocusControllerStandIn(): { unlockAll(): Promise<void> } {
  const unlockAll = () => focusBridge.unlock().catch((e: unknown) => console.error('[focus] unlock failed', e));
  void unlockAll();
  return { unlockAll };
}

/** Until the PDF pages of the board exist there is nothing to open them with. */
export function installPdfOpenerStandIn(): void {}
