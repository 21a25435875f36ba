// Draft frames of text boxes being typed: sent at most once per interval
// with a beat that keeps receivers showing an unchanged box, and received
// from others with a sweep that drops ended and silent drafts.

import { toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { ObjectPropsSchema } from '../../generated/moravine/collab/v1/op_pb';
import type { TextDraft, TextDraftSchema } from '../../generated/moravine/collab/v1/sync_pb';
import { decodePoints, fromProtoProps, toProtoProps } from '../model/convert';
import { hasMathRun, runsOf, textStyleOf } from '../model/runs';
import { cutRuns } from '../model/text-box';
import type { BProps, BRun, RunStyle } from '../model/types';
import { UINT32_MAX } from '../model/units';
import type { EngineTimers } from './types';

export const DRAFT_MS = 100;
export const MATH_DRAFT_MS = 150;
export const DRAFT_BEAT_MS = 2000;
export const DRAFT_STALE_MS = 6000;
export const DRAFT_END_MS = 1500;
export const DRAFT_TEXT_MAX = 500;
export const DRAFT_PROPS_BYTES = 1800;
export const DRAFT_SWEEP_MS = 500;

/** A text box as typed: its place, the style of a box without runs, its text and runs. */
export interface TypedBox extends RunStyle {
  id: string;
  x: number;
  y: number;
  text: string;
  runs: readonly BRun[];
}

/** The box's runs; a plain text stands as one run in the box's style. */
export function typedRuns(b: TypedBox): readonly BRun[] {
  return b.runs.length > 0 ? b.runs : b.text ? [{ text: b.text, color: b.color, fontSize: b.fontSize, bold: b.bold, italic: b.italic }] : [];
}

/** What the sender knows of the box being typed. */
export interface DraftSource extends TypedBox {
  pageId: string;
  fresh: boolean;
  /** The stored box's rotation when editing one. */
  rotation?: number;
  /** A formula is being edited: the slower interval. */
  math?: boolean;
}

type Frame = MessageInitShape<typeof TextDraftSchema>;

/**
 * The props a draft frame carries: text and runs cut together at 500
 * characters, never inside a grapheme; the runs dropped when they would
 * make the frame too large for the server's 2 KB frame limit.
 */
export function draftProps(s: DraftSource): BProps {
  const runs = cutRuns(typedRuns(s), DRAFT_TEXT_MAX);
  const p: BProps = { text: runs.map((r) => r.text).join(''), color: s.color, fontSize: Math.round(s.fontSize), points: [s.x, s.y] };
  if (s.bold) p.bold = true;
  if (s.italic) p.italic = true;
  if (s.rotation) p.rotation = s.rotation;
  if (runs.length >= 2 || hasMathRun(runs)) {
    const withRuns: BProps = { ...p, runs: runs.map((r) => ({ ...r, fontSize: Math.max(1, Math.round(r.fontSize)) })) };
    if (toBinary(ObjectPropsSchema, toProtoProps(withRuns)).length <= DRAFT_PROPS_BYTES) return withRuns;
  }
  return p;
}

// Revisions count in tenths of a second since this epoch, at least one more
// than the last: a sender that reloads starts above everything it sent
// before, so receivers never wait out its old revision. Frames come at most
// every 100 ms, so the counter cannot run ahead of the clock for long.
const REV_EPOCH = Date.UTC(2025, 0, 1);

export function nextRev(last: number, now: number): number {
  const tick = Math.floor((now - REV_EPOCH) / 100);
  const r = Math.max(last + 1, tick > 0 ? tick : 0);
  return r > UINT32_MAX ? 1 : r;
}

export interface DraftSenderDeps {
  timers: EngineTimers;
  now(): number;
  send(f: Frame): void;
  /** The box being typed now, or null. */
  current(): DraftSource | null;
}

export class DraftSender {
  private rev = 0;
  private lastAt = -Infinity;
  private lastKey = '';
  /** The box id whose draft is open (a first frame went out). */
  private open: string | null = null;
  private pending: unknown = null;
  private beat: unknown = null;

  constructor(private readonly d: DraftSenderDeps) {}

  /** After each update, restyle and shift of the box. */
  schedule(): void {
    const s = this.d.current();
    if (!s) return;
    if (s.fresh && s.text === '' && this.open !== s.id) return;
    if (this.pending !== null) return;
    const gap = s.math ? MATH_DRAFT_MS : DRAFT_MS;
    const wait = this.lastAt + gap - this.d.now();
    if (wait > 0) {
      this.pending = this.d.timers.setTimeout(() => {
        this.pending = null;
        this.sendNow(false);
      }, wait);
      return;
    }
    this.sendNow(false);
  }

  /** The box is committed or dropped. */
  end(id: string, pageId: string, edit: boolean): void {
    this.clearPending();
    this.clearBeat();
    if (this.open !== id) return;
    this.open = null;
    this.lastKey = '';
    this.rev = nextRev(this.rev, this.d.now());
    this.d.send({ id, pageId, rev: this.rev, edit, end: true });
  }

  dispose(): void {
    this.clearPending();
    this.clearBeat();
  }

  private sendNow(isBeat: boolean): void {
    const s = this.d.current();
    if (!s) return;
    const props = draftProps(s);
    const key = `${s.id}|${s.pageId}|${s.fresh}|${JSON.stringify(props)}`;
    if (!isBeat && key === this.lastKey && this.open === s.id) return;
    this.lastKey = key;
    this.open = s.id;
    this.lastAt = this.d.now();
    this.rev = nextRev(this.rev, this.lastAt);
    this.d.send({ id: s.id, pageId: s.pageId, props: toProtoProps(props), rev: this.rev, edit: !s.fresh, end: false });
    this.clearBeat();
    this.beat = this.d.timers.setTimeout(() => {
      this.beat = null;
      this.sendNow(true);
    }, DRAFT_BEAT_MS);
  }

  private clearPending(): void {
    if (this.pending !== null) this.d.timers.clearTimeout(this.pending);
    this.pending = null;
  }

  private clearBeat(): void {
    if (this.beat !== null) this.d.timers.clearTimeout(this.beat);
    this.beat = null;
  }
}

/** A draft of someone else, as received. */
export interface TextDraftView extends TypedBox {
  uid: string;
  name: string;
  pageId: string;
  runs: BRun[];
  rotation: number;
  edit: boolean;
  rev: number;
  at: number;
  ended: boolean;
}

export interface DraftInboxDeps {
  timers: EngineTimers;
  now(): number;
  viewerId: string;
  viewPageId(): string;
  nameOf(uid: string): string;
  /** Which layers to repaint: static when an edit draft of the viewed page came or went. */
  repaint(layers: { static: boolean }): void;
}

export class DraftInbox {
  readonly drafts = new Map<string, TextDraftView>();
  private sweep: unknown = null;

  constructor(private readonly d: DraftInboxDeps) {}

  receive(f: TextDraft): void {
    if (!f.id || f.uid === this.d.viewerId) return;
    const known = this.drafts.get(f.id);
    if (known && f.rev <= known.rev) return;
    const now = this.d.now();
    if (f.end) {
      if (!known) return;
      known.ended = true;
      known.rev = f.rev;
      known.at = now;
    } else {
      const p = fromProtoProps(f.props);
      const pts = p.points ?? [];
      const style = textStyleOf(p);
      this.drafts.set(f.id, {
        id: f.id,
        uid: f.uid,
        name: this.d.nameOf(f.uid),
        pageId: f.pageId,
        x: pts[0] ?? 0,
        y: pts[1] ?? 0,
        text: p.text ?? '',
        ...style,
        runs: p.runs && p.runs.length > 0 ? runsOf(p) : [],
        rotation: p.rotation ?? 0,
        edit: f.edit,
        rev: f.rev,
        at: now,
        ended: false,
      });
    }
    this.d.repaint({ static: f.edit && f.pageId === this.d.viewPageId() });
    this.armSweep();
  }

  /** The committed op of a box arrived: its draft goes at once. */
  settle(id: string): void {
    const dr = this.drafts.get(id);
    if (!dr) return;
    this.drafts.delete(id);
    this.d.repaint({ static: dr.edit && dr.pageId === this.d.viewPageId() });
  }

  /** Drafts of a page. */
  onPage(pageId: string): TextDraftView[] {
    return [...this.drafts.values()].filter((dr) => dr.pageId === pageId);
  }

  /** Stored boxes hidden on a page while someone else's edit draft shows. */
  hiddenOn(pageId: string): string[] {
    const out: string[] = [];
    for (const dr of this.drafts.values()) if (dr.edit && dr.pageId === pageId) out.push(dr.id);
    return out;
  }

  dispose(): void {
    if (this.sweep !== null) this.d.timers.clearTimeout(this.sweep);
    this.sweep = null;
    this.drafts.clear();
  }

  private armSweep(): void {
    if (this.sweep !== null || this.drafts.size === 0) return;
    this.sweep = this.d.timers.setTimeout(() => {
      this.sweep = null;
      this.sweepNow();
      this.armSweep();
    }, DRAFT_SWEEP_MS);
  }

  private sweepNow(): void {
    const now = this.d.now();
    let stat = false;
    let any = false;
    for (const dr of [...this.drafts.values()]) {
      const gone = dr.ended ? now - dr.at > DRAFT_END_MS : now - dr.at > DRAFT_STALE_MS;
      if (!gone) continue;
      this.drafts.delete(dr.id);
      any = true;
      if (dr.edit && dr.pageId === this.d.viewPageId()) stat = true;
    }
    if (any) this.d.repaint({ static: stat });
  }
}
