// What the device-limit list shows for each device: a label that tells
// alike-named devices apart by creation, and when each was used.

import { SCHOOL_TZ } from '@moravine/classroom-kit/logic/time';
import { onFirstUse } from '@moravine/classroom-kit/logic/on-first-use';

export interface DeviceLike {
  id: string;
  label: string;
  platform: string;
  lastSeenAt: string | null;
}

export interface DeviceRow {
  id: string;
  /** Label and number; `n` is set only when several devices share the label. */
  label: string;
  n: number | null;
  tablet: boolean;
  lastUsed: When | null;
  firstUsed: When | null;
}

export interface When {
  day: 'today' | 'yesterday' | 'onDate';
  time: string;
  date: string;
}

const UUID7 = /^([0-9a-f]{8})-([0-9a-f]{4})-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** Creation time of a UUIDv7 id (its first 48 bits are epoch milliseconds); other ids give null. */
export function uuidv7Time(id: string): number | null {
  const m = UUID7.exec(id);
  return m ? parseInt(m[1]! + m[2]!, 16) : null;
}

const partsFmt = onFirstUse(
  () =>
    new Intl.DateTimeFormat('en-GB', {
      timeZone: SCHOOL_TZ,
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
      hourCycle: 'h23',
    }),
);

function schoolParts(ms: number) {
  const p = Object.fromEntries(partsFmt().formatToParts(ms).map((x) => [x.type, x.value]));
  return { day: `${p.year}-${p.month}-${p.day}`, dm: `${Number(p.day)}/${Number(p.month)}`, hm: `${p.hour}:${p.minute}`, s: p.second! };
}

const DAY_MS = 86_400_000;

function whenOf(ms: number, now: number, seconds: boolean): When {
  const t = schoolParts(ms);
  const time = seconds ? `${t.hm}:${t.s}` : t.hm;
  if (t.day === schoolParts(now).day) return { day: 'today', time, date: t.dm };
  if (t.day === schoolParts(now - DAY_MS).day) return { day: 'yesterday', time, date: t.dm };
  return { day: 'onDate', time, date: t.dm };
}

const sameWhen = (a: When | null, b: When | null) =>
  a !== null && b !== null && a.day === b.day && a.time === b.time && a.date === b.date;

function whens(list: readonly (number | null)[], now: number): (When | null)[] {
  const plainWhens = list.map((ms) => (ms === null ? null : whenOf(ms, now, false)));
  // Equal minutes among alike devices would look like one device: show seconds.
  return list.map((ms, i) =>
    ms === null
      ? null
      : plainWhens.some((w, j) => j !== i && sameWhen(w, plainWhens[i]!))
        ? whenOf(ms, now, true)
        : plainWhens[i]!,
  );
}

const parseTime = (iso: string | null): number | null => {
  if (iso === null) return null;
  const ms = Date.parse(iso);
  return Number.isNaN(ms) ? null : ms;
};

/** Rows in the server's order. */
export function deviceRows(devices: readonly DeviceLike[], now: number): DeviceRow[] {
  const byLabel = new Map<string, DeviceLike[]>();
  for (const d of devices) byLabel.set(d.label, [...(byLabel.get(d.label) ?? []), d]);
  const rows = new Map<string, DeviceRow>();
  for (const group of byLabel.values()) {
    const shared = group.length > 1;
    // Ids sort by creation, so the numbers stay put however the list is ordered.
    const order = group.map((d) => d.id).sort();
    const last = shared ? whens(group.map((d) => parseTime(d.lastSeenAt)), now) : [null];
    const first = shared ? whens(group.map((d) => uuidv7Time(d.id)), now) : [null];
    group.forEach((d, i) => {
      rows.set(d.id, {
        id: d.id,
        label: d.label,
        n: shared ? order.indexOf(d.id) + 1 : null,
        tablet: d.platform === 'IPADOS' || d.platform === 'ANDROID',
        lastUsed: shared ? last[i]! : (() => { const ms = parseTime(d.lastSeenAt); return ms === null ? null : whenOf(ms, now, false); })(),
        firstUsed: shared ? first[i]! : null,
      });
    });
  }
  return devices.map((d) => rows.get(d.id)!);
}
