// Paint scheduling of a board canvas: draw notifications gathered between
// animation frames become one plan per frame. Full repaints drop queued
// objects so nothing is painted twice (a second highlight would darken).

import type { DrawLayer } from '../engine/types';
import type { BObject } from '../model/types';
import { STATIC_SETTLE_MS } from './constants';

export interface QueuedObject {
  kind: 'append' | 'region';
  object: BObject;
}

export interface FramePlan {
  /** The GPU drew the page: 2D paints only the chrome. */
  gpu: boolean;
  /** Compose the static layer from the cache images. */
  compose: boolean;
  /** Repaint the static layer from vectors; `settle` when it is the rest after a move. */
  staticRepaint: 'none' | 'full' | 'settle';
  live: boolean;
  /** Applied in arrival order after the layers, only when there was no full static repaint. */
  queued: QueuedObject[];
}

export class PaintSchedule {
  private wantStatic = false;
  private wantLive = false;
  private moved = false;
  private queue: QueuedObject[] = [];
  private settleAt: number | null = null;

  note(layer: DrawLayer, object?: BObject): void {
    switch (layer) {
      case 'append':
      case 'region':
        if (!this.wantStatic && object) this.queue.push({ kind: layer, object });
        break;
      case 'view':
        this.moved = true;
        break;
      case 'static':
        this.wantStatic = true;
        this.queue = [];
        break;
      case 'live':
        this.wantLive = true;
        break;
    }
  }

  /** Something is waiting for a frame (a notification, or the settle repaint). */
  pending(now: number): boolean {
    return this.wantStatic || this.wantLive || this.moved || this.queue.length > 0 || (this.settleAt !== null && now >= this.settleAt);
  }

  /** Only the live layer waits: nothing for the static layer, no view move, no settle due yet. */
  liveOnly(now: number): boolean {
    return this.wantLive && !this.wantStatic && !this.moved && this.queue.length === 0 && !(this.settleAt !== null && now >= this.settleAt);
  }

  /** When the next settle is due, for arming a timer; null without one. */
  get settleDue(): number | null {
    return this.settleAt;
  }

  /** Everything, as on a page change or resize. */
  all(): void {
    this.wantStatic = true;
    this.wantLive = true;
    this.queue = [];
  }

  take(now: number, gpuDrew: boolean, canCompose: boolean): FramePlan {
    const plan: FramePlan = { gpu: false, compose: false, staticRepaint: 'none', live: false, queued: [] };
    const moved = this.moved;
    if (gpuDrew) {
      plan.gpu = true;
      plan.live = true;
      this.settleAt = null;
    } else if (moved && !this.wantStatic && canCompose) {
      plan.compose = true;
      plan.live = true;
      this.settleAt = now + STATIC_SETTLE_MS;
    } else if (moved) {
      plan.staticRepaint = 'full';
      plan.live = true;
      this.settleAt = null;
    } else {
      if (this.wantStatic) {
        plan.staticRepaint = 'full';
        this.settleAt = null;
      } else if (this.settleAt !== null && now >= this.settleAt) {
        plan.staticRepaint = 'settle';
        this.settleAt = null;
      }
      plan.live = this.wantLive;
    }
    if (plan.staticRepaint !== 'full' && !plan.gpu) plan.queued = this.queue;
    this.queue = [];
    this.wantStatic = false;
    this.wantLive = false;
    this.moved = false;
    return plan;
  }
}
