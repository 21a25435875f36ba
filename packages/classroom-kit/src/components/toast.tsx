import { useId, useLayoutEffect, useSyncExternalStore, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cx } from './class-names';
import { Icon } from './icon';
import { claimToast, releaseToast, subscribeToastHost, toastHost, toastOnTop } from './toast-host';
import { toastBeside } from './toast-place';

export type ToastKind = 'info' | 'warn';

export interface ToastAction {
  label: ReactNode;
  /** Spoken name when the visible label alone does not say enough. */
  ariaLabel?: string;
  onClick: () => void;
}

export interface ToastProps {
  children: ReactNode;
  icon?: string;
  kind?: ToastKind;
  /** A short celebratory entrance. */
  pop?: boolean;
  action?: ToastAction;
  /** Draw in the fixed host on the page body instead of in place. */
  corner?: boolean;
  /** With `corner`: stand left of the element this selector finds, bottoms aligned. */
  beside?: string;
  className?: string;
}

export function toastKind(icon: string, kind: ToastKind | undefined): ToastKind {
  return icon === 'ph-warning' ? 'warn' : (kind ?? 'info');
}

function ToastBody({ children, icon = 'ph-check-circle', kind, pop, action, className }: ToastProps) {
  return (
    <div
      role="status"
      aria-live="polite"
      className={cx('kit-toast', className)}
      data-component="Comp_Toast"
      data-state={toastKind(icon, kind)}
      data-pop={pop ? '' : undefined}
    >
      <Icon name={icon} className="kit-toast-icon" />
      <span className="kit-toast-text">{children}</span>
      {action && (
        <button type="button" className="kit-toast-action" aria-label={action.ariaLabel} onClick={action.onClick}>
          {action.label}
        </button>
      )}
    </div>
  );
}

/** Keeps the host beside `selector` while there is room for it, on every resize. */
function useBesidePlace(host: HTMLElement | null, selector: string | undefined): void {
  useLayoutEffect(() => {
    if (!host || !selector) return;
    const view = host.ownerDocument.defaultView ?? window;
    const target = host.ownerDocument.querySelector(selector);
    const place = () => {
      const spot = target ? toastBeside(target.getBoundingClientRect(), { width: view.innerWidth, height: view.innerHeight }) : null;
      if (spot) {
        host.dataset.place = 'beside';
        host.style.right = `${spot.right}px`;
        host.style.bottom = `${spot.bottom}px`;
      } else {
        delete host.dataset.place;
        host.style.right = '';
        host.style.bottom = '';
      }
    };
    place();
    view.addEventListener('resize', place);
    const watch = target && typeof ResizeObserver !== 'undefined' ? new ResizeObserver(place) : null;
    if (target) watch?.observe(target);
    return () => {
      view.removeEventListener('resize', place);
      watch?.disconnect();
      delete host.dataset.place;
      host.style.right = '';
      host.style.bottom = '';
    };
  }, [host, selector]);
}

function CornerToast(props: ToastProps) {
  const id = useId();
  useLayoutEffect(() => {
    claimToast(id);
    return () => releaseToast(id);
  }, [id]);
  const top = useSyncExternalStore(subscribeToastHost, toastOnTop, () => null);
  const host = top === id ? toastHost() : null;
  useBesidePlace(host, props.beside);
  return host ? createPortal(<ToastBody {...props} />, host) : null;
}

/** One message at a time, read out politely. */
export function Toast(props: ToastProps) {
  return props.corner ? <CornerToast {...props} /> : <ToastBody {...props} />;
}
