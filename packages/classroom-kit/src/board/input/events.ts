// The parts of DOM events and elements that board input reads, so that
// tests can hand it plain objects.

import type { KeyLike } from './math-key';
import type { WheelLike } from './wheel';

export interface PointerLike {
  pointerId: number;
  pointerType: string;
  isPrimary: boolean;
  button: number;
  buttons: number;
  clientX: number;
  clientY: number;
  pressure: number;
  /** Contact width, CSS px. */
  width: number;
  timeStamp: number;
  shiftKey: boolean;
  altKey: boolean;
  preventDefault(): void;
  getCoalescedEvents?(): readonly PointerLike[];
}

export interface WheelEventLike extends WheelLike {
  clientX: number;
  clientY: number;
  preventDefault(): void;
}

/** WebKit's trackpad gesture (macOS system web view). */
export interface GestureLike {
  scale: number;
  clientX: number;
  clientY: number;
  preventDefault(): void;
}

export type KeyEventLike = KeyLike;

export interface Listening {
  addEventListener(type: string, fn: EventListener, options?: AddEventListenerOptions | boolean): void;
  removeEventListener(type: string, fn: EventListener, options?: EventListenerOptions | boolean): void;
}

/** The touch layer over the painted page. */
export interface InputTarget extends Listening {
  setPointerCapture(pointerId: number): void;
  releasePointerCapture(pointerId: number): void;
  style: { cursor: string };
}
