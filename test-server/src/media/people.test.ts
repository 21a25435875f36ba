import { describe, expect, it } from 'vitest';
import { MediaPeople, peopleAction } from './people';

const names: Record<string, string> = { 'u-gv-lan': 'Nguyễn Thị Lan', 'u-binh': 'Trần Bình' };
const people = () => new MediaPeople((id) => names[id] ?? null);

describe('the class in the fake media room', () => {
  it.each([
    ['join with the school name, camera and mic on', [{ op: 'join', accountId: 'u-gv-lan' }], [{ op: 'join', identity: 'u-gv-lan', name: 'Nguyễn Thị Lan', camera: true, mic: true }]],
    ['join without a camera, on a poor line', [{ op: 'join', accountId: 'u-binh', camera: false, quality: 'poor' }], [{ op: 'join', identity: 'u-binh', name: 'Trần Bình', camera: false, mic: true, quality: 'poor' }]],
    ['camera off', [{ op: 'camera', accountId: 'u-binh', on: false }], [{ op: 'mute', identity: 'u-binh', source: 'camera', muted: true }]],
    ['quality', [{ op: 'quality', accountId: 'u-binh', quality: 'good' }], [{ op: 'quality', identity: 'u-binh', quality: 'good' }]],
  ])('%s', (_n, actions, want) => {
    const p = people();
    expect(actions.flatMap((a) => p.commands(peopleAction(a)))).toEqual(want);
  });

  it('speakers accumulate; stopping, muting or leaving takes one out', () => {
    const p = people();
    const last = (a: Record<string, unknown>) => p.commands(peopleAction(a)).at(-1);
    expect(last({ op: 'speak', accountId: 'u-gv-lan' })).toEqual({ op: 'speakers', identities: ['u-gv-lan'] });
    expect(last({ op: 'speak', accountId: 'u-binh' })).toEqual({ op: 'speakers', identities: ['u-gv-lan', 'u-binh'] });
    expect(last({ op: 'mute', accountId: 'u-gv-lan' })).toEqual({ op: 'speakers', identities: ['u-binh'] });
    expect(p.commands(peopleAction({ op: 'leave', accountId: 'u-binh' }))).toEqual([{ op: 'leave', identity: 'u-binh' }, { op: 'speakers', identities: [] }]);
    expect(p.commands(peopleAction({ op: 'leave', accountId: 'u-gv-lan' }))).toEqual([{ op: 'leave', identity: 'u-gv-lan' }]);
  });

  it.each([
    ['an account the school does not have', { op: 'join', accountId: 'u-nobody' }, 404],
    ['no account', { op: 'join' }, 400],
    ['an unknown action', { op: 'dance', accountId: 'u-binh' }, 400],
    ['an unknown quality', { op: 'quality', accountId: 'u-binh', quality: 'great' }, 400],
  ])('refuses %s', (_n, body, status) => {
    expect(() => people().commands(peopleAction(body))).toThrow(expect.objectContaining({ status }));
  });
});
