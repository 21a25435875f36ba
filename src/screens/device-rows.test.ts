import { describe, expect, it } from 'vitest';
import { deviceRows, uuidv7Time, type DeviceLike } from './device-rows';

// 2026-03-10 12:00 school time (UTC+7).
const NOW = Date.parse('2026-03-10T05:00:00Z');

function v7(ms: number, tail: string): string {
  const hex = ms.toString(16).padStart(12, '0');
  return `${hex.slice(0, 8)}-${hex.slice(8)}-7000-8000-${tail.padStart(12, '0')}`;
}

describe('uuidv7Time', () => {
  it.each<[string, number | null]>([
    [v7(Date.parse('2025-09-01T01:02:03.004Z'), '1'), Date.parse('2025-09-01T01:02:03.004Z')],
    ['0190f2a0-0000-4000-8000-000000000000', null],
    ['dev-chi-ipad', null],
  ])('%s', (id, ms) => {
    expect(uuidv7Time(id)).toBe(ms);
  });
});

describe('device rows', () => {
  it('numbers alike labels by creation, not by list order or last use, and shows when each came', () => {
    const older = v7(Date.parse('2025-09-01T01:00:00Z'), 'b');
    const newer = v7(Date.parse('2026-03-09T02:00:00Z'), 'a');
    const devices: DeviceLike[] = [
      { id: newer, label: 'MacBook', platform: 'MACOS', lastSeenAt: '2026-03-08T01:00:00Z' },
      { id: 'x-ipad', label: 'iPad', platform: 'IPADOS', lastSeenAt: '2026-03-10T04:59:00Z' },
      { id: older, label: 'MacBook', platform: 'MACOS', lastSeenAt: '2026-03-10T03:30:00Z' },
    ];
    const rows = deviceRows(devices, NOW);
    expect(rows.map((r) => [r.label, r.n, r.tablet])).toEqual([
      ['MacBook', 2, false],
      ['iPad', null, true],
      ['MacBook', 1, false],
    ]);
    expect(rows[0]!.lastUsed).toEqual({ day: 'onDate', time: '08:00', date: '8/3' });
    expect(rows[0]!.firstUsed).toEqual({ day: 'yesterday', time: '09:00', date: '9/3' });
    expect(rows[1]!.lastUsed).toEqual({ day: 'today', time: '11:59', date: '10/3' });
    expect(rows[1]!.firstUsed).toBeNull();
    expect(rows[2]!.lastUsed?.day).toBe('today');
  });

  it('shows seconds when alike devices were last used in the same minute', () => {
    const rows = deviceRows(
      [
        { id: 'a', label: 'PC', platform: 'WINDOWS', lastSeenAt: '2026-03-10T04:10:05Z' },
        { id: 'b', label: 'PC', platform: 'WINDOWS', lastSeenAt: '2026-03-10T04:10:40Z' },
        { id: 'c', label: 'Mac', platform: 'MACOS', lastSeenAt: '2026-03-10T04:10:40Z' },
      ],
      NOW,
    );
    expect(rows.map((r) => r.lastUsed?.time)).toEqual(['11:10:05', '11:10:40', '11:10']);
    // Ids of another form give no creation time.
    expect(rows.map((r) => r.firstUsed)).toEqual([null, null, null]);
  });

  it('counts days in school time, not the device’s', () => {
    // 23:30 UTC on the 9th is 06:30 on the 10th in school time.
    const [row] = deviceRows([{ id: 'a', label: 'PC', platform: 'WEB', lastSeenAt: '2026-03-09T23:30:00Z' }], NOW);
    expect(row!.lastUsed).toEqual({ day: 'today', time: '06:30', date: '10/3' });
  });
});
