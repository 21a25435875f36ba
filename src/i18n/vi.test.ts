import { describe, expect, it } from 'vitest';
import { checkTable, flatten } from '@moravine/classroom-kit/i18n/check';
import { vi } from './vi';

describe('app table', () => {
  it('has no empty text and every variant beside its plain key', () => {
    expect(checkTable('vi', flatten(vi))).toEqual([]);
  });

  it('lists the seven day names from Sunday', () => {
    expect(vi.dow).toHaveLength(7);
    expect(vi.dow[0]).toBe('Chủ nhật');
  });
});
