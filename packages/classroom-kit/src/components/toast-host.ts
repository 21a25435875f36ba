// The one fixed host for corner toasts on the page body. Toasts queue up by
// mounting; only the newest is drawn, so two screens never stack messages.

type Listener = () => void;

const order: string[] = [];
const listeners = new Set<Listener>();
let host: HTMLElement | null = null;

function changed(): void {
  for (const fn of listeners) fn();
}

export function subscribeToastHost(fn: Listener): () => void {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

/** The id of the toast that may show now. */
export function toastOnTop(): string | null {
  return order[order.length - 1] ?? null;
}

export function toastHost(): HTMLElement | null {
  return host;
}

export function claimToast(id: string, doc: Document = document): void {
  if (!host || !host.isConnected) {
    host = doc.createElement('div');
    host.className = 'kit-toast-host';
    host.setAttribute('data-toast-host', '');
    doc.body.append(host);
  }
  const at = order.indexOf(id);
  if (at >= 0) order.splice(at, 1);
  order.push(id);
  changed();
}

export function releaseToast(id: string): void {
  const at = order.indexOf(id);
  if (at < 0) return;
  order.splice(at, 1);
  if (order.length === 0 && host) {
    host.remove();
    host = null;
  }
  changed();
}
