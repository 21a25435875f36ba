import { describe, expect, it } from 'vitest';
import { pickNames } from './pick';
import { classmatesOf } from './room-of';

const room = {
  viewer: { id: 'me', fullName: 'Lê Minh An' },
  staff: [{ id: 'teacher', call: 'cô Hoa', lead: true }],
  classmates: [
    { id: 'hand-1', fullName: 'Trần Bảo' },
    { id: 's2', fullName: 'Phạm Chi (tay)' },
  ],
};

describe("the pick's classmates", () => {
  it.each([
    ['no media participants: the school-named ones', [], ['Trần Bảo', 'Phạm Chi (tay)']],
    [
      'participants first, under their media names, without staff, the viewer or the local one',
      [
        { identity: 'teacher', name: 'Nguyễn Thị Hoa' },
        { identity: 's2', name: 'Phạm Chi' },
        { identity: 'me', name: 'Lê Minh An', isLocal: true },
        { identity: 's3', name: 'Đỗ Dũng' },
        { identity: 's3', name: 'Đỗ Dũng' },
      ],
      ['Phạm Chi', 'Đỗ Dũng', 'Trần Bảo'],
    ],
  ] as const)('%s', (_name, participants, names) => {
    expect(classmatesOf(room, participants).map((c) => c.fullName)).toEqual(names);
  });

  it('puts the viewer first in the shuffle', () => {
    const mates = classmatesOf(room, [{ identity: 's3', name: 'Đỗ Dũng' }]);
    expect(pickNames(room.viewer.fullName, mates.map((c) => c.fullName))).toEqual(['Lê Minh An', 'Đỗ Dũng', 'Trần Bảo', 'Phạm Chi (tay)']);
  });
});
