// Where focus reports wait until the server has them. On the desktop the
// plugin keeps them on disk, so they outlive a crash or a closed window;
// a push the plugin refuses is kept in memory for this run instead. In a
// plain browser they live in memory only.

import {
  FOCUS_EVENT_KINDS,
  FOCUS_FAIL_REASONS,
  FOCUS_STATES,
  sameFocusReport,
  type FocusReport,
} from '@moravine/classroom-kit/logic/focus';
import { hasShell, invoke, type Ipc } from './ipc';
import { getToken } from './shell';

export interface OutboxItem {
  id: number;
  sessionId: string;
  report: FocusReport;
}

export interface FocusOutbox {
  push(sessionId: string, report: FocusReport): Promise<void>;
  /** Pending items, oldest first. */
  list(): Promise<OutboxItem[]>;
  ack(id: number): Promise<void>;
}

const copyReport = (r: FocusReport): FocusReport => ({ ...r });

export function memoryOutbox(): FocusOutbox {
  let counter = 0;
  let items: OutboxItem[] = [];
  const duplicate = (sessionId: string, report: FocusReport): boolean => {
    const same = (i: OutboxItem) => i.sessionId === sessionId && sameFocusReport(i.report, report);
    // A report without a time can only repeat the newest one (the same state again).
    if (report.occurredAt) return items.some(same);
    const last = items[items.length - 1];
    return last !== undefined && same(last);
  };
  return {
    async push(sessionId, report) {
      if (duplicate(sessionId, report)) return;
      items.push({ id: ++counter, sessionId, report: copyReport(report) });
    },
    async list() {
      return items.map((i) => ({ id: i.id, sessionId: i.sessionId, report: copyReport(i.report) }));
    },
    async ack(id) {
      items = items.filter((i) => i.id !== id);
    },
  };
}

/** The report as the plugin stores it: every field present, absent ones null. */
export function nativeReportOf(sessionId: string, r: FocusReport) {
  return {
    sessionId,
    state: r.state ?? null,
    event: r.event ?? null,
    reason: r.reason ?? null,
    occurredAt: r.occurredAt ?? null,
  };
}

/** The id of a stored item when the plugin can be asked to acknowledge it exactly, else null. */
function ackableIdOf(raw: unknown): number | null {
  const id = typeof raw === 'object' && raw !== null ? (raw as { id?: unknown }).id : undefined;
  return typeof id === 'number' && Number.isSafeInteger(id) && id >= 0 ? id : null;
}

/** A name field: absent (missing or null) is fine, anything else must be one of the names. */
function nameOf<T extends string>(v: unknown, names: readonly T[]): T | null | undefined {
  if (v == null) return null;
  return typeof v === 'string' && (names as readonly string[]).includes(v) ? (v as T) : undefined;
}

/**
 * A stored item as the page uses it; null when it is not one: no usable id,
 * no session, a name this version does not know, or neither state nor event.
 */
export function outboxItemOf(raw: unknown): OutboxItem | null {
  const id = ackableIdOf(raw);
  if (id === null) return null;
  const report = (raw as { report?: unknown }).report;
  if (typeof report !== 'object' || report === null) return null;
  const r = report as Record<string, unknown>;
  if (typeof r.sessionId !== 'string' || r.sessionId === '') return null;
  const state = nameOf(r.state, FOCUS_STATES);
  const event = nameOf(r.event, FOCUS_EVENT_KINDS);
  const reason = nameOf(r.reason, FOCUS_FAIL_REASONS);
  if (state === undefined || event === undefined || reason === undefined) return null;
  if (state === null && event === null) return null;
  if (r.occurredAt != null && typeof r.occurredAt !== 'string') return null;
  const out: FocusReport = {};
  // Fields the plugin left out stay absent, which equals null.
  if (state !== null) out.state = state;
  if (event !== null) out.event = event;
  if (reason !== null) out.reason = reason;
  if (typeof r.occurredAt === 'string') out.occurredAt = r.occurredAt;
  return { id, sessionId: r.sessionId, report: out };
}

/**
 * The plugin's outbox with a spill for pushes it refuses. Spilled items
 * show with their ids negated, so an ack can tell the two stores apart.
 */
export function shellOutbox(ipc: Pick<Ipc, 'invoke'> = { invoke }, spill: FocusOutbox = memoryOutbox()): FocusOutbox {
  return {
    async push(sessionId, report) {
      try {
        await ipc.invoke('plugin:focus-lock|outbox_push', { report: nativeReportOf(sessionId, report) });
      } catch (e) {
        console.warn('[focus] outbox push refused; kept for this run only', e);
        await spill.push(sessionId, report);
      }
    },
    async list() {
      const stored: OutboxItem[] = [];
      let raw: unknown = null;
      try {
        raw = await ipc.invoke<unknown>('plugin:focus-lock|outbox_list');
      } catch (e) {
        // A list that cannot be read counts as empty; the items stay on disk.
        console.warn('[focus] outbox list failed', e);
      }
      for (const r of Array.isArray(raw) ? raw : []) {
        const item = outboxItemOf(r);
        if (item) {
          stored.push(item);
          continue;
        }
        // Never sendable (written by another version, or damaged): drop it
        // rather than keep it in the file for ever.
        const id = ackableIdOf(r);
        console.warn('[focus] unreadable outbox item dropped', r);
        if (id !== null) await ipc.invoke('plugin:focus-lock|outbox_ack', { id }).catch(() => undefined);
      }
      const spilled = (await spill.list()).map((i) => ({ ...i, id: -i.id }));
      return [...stored, ...spilled];
    },
    async ack(id) {
      if (id < 0) await spill.ack(-id);
      else await ipc.invoke('plugin:focus-lock|outbox_ack', { id });
    },
  };
}

export function defaultFocusOutbox(inShell: boolean = hasShell()): FocusOutbox {
  return inShell ? shellOutbox() : memoryOutbox();
}

/**
 * Reports wait while nobody is signed in on the desktop, rather than being
 * sent without a session and refused.
 */
export async function defaultCanSend(
  inShell: boolean = hasShell(),
  token: () => Promise<string | null> = getToken,
): Promise<boolean> {
  if (!inShell) return true;
  try {
    const t = await token();
    return typeof t === 'string' && t !== '';
  } catch {
    return false;
  }
}
