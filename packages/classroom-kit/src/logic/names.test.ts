import { describe, expect, it } from 'vitest';
import { shortName } from './names';

describe('shortName', () => {
  it.each([
    ['Nguyễn Thị Minh Anh', 'Nguyễn … Anh'],
    ['Trần Văn Bình', 'Trần … Bình'],
    ['  Lê   Hoàng  Nam ', 'Lê … Nam'],
    ['Phạm An', 'Phạm An'],
    ['An', 'An'],
    ['Nguyễn Văn Bình B.', 'Nguyễn … Bình B.'],
    ['Đỗ Quang Huy (lớp 5A)', 'Đỗ … Huy'],
  ])('%s -> %s', (name, want) => {
    expect(shortName(name)).toBe(want);
  });
});
