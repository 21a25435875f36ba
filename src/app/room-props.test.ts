// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { renderHook } from '@testing-library/react';
import { callbacksOf } from '@moravine/classroom-kit/room/props';
import { roomPropsFixture } from '@moravine/classroom-kit/room/props-fixture';
import type { ClassSessionFieldsFragment } from '../api';
import { emptyFrozen, frozenGender } from '../lib/frozen-gender';
import { roomPropsOf, useStableCallbacks, withReaction, type ReactionsIn, type RoomCallbacks, type RoomPropsInputs } from './room-props';

const person = (id: string, fullName: string, gender: 'MALE' | 'FEMALE' | null) => ({ id, fullName, givenName: fullName, locked: false, gender });

function session(more: Partial<ClassSessionFieldsFragment> = {}): ClassSessionFieldsFragment {
  return {
    id: 'ses-1', subjectId: 'sub-1', subjectName: 'Toán', className: '3A', language: 'VI',
    startsAt: '2026-12-19T02:00:00.000Z', endsAt: '2026-12-19T02:45:00.000Z',
    teacher: person('u-gv', 'Trần Lan', 'FEMALE'), assistant: null,
    peerCamsAllowed: false, watermark: { mode: 'NAME', text: 'Nguyễn An' }, spotlight: null,
    myMic: 'FOLLOW_POLICY', micPolicyVersion: 3, hostLostAt: '2026-12-19T02:10:00.000Z', controller: { role: 'ASSISTANT' }, hostLeftOnPurpose: false,
    screenShare: null, allowStudentScreenshare: false, groupsStatus: null, groupsVersion: 0,
    ...more,
  } as ClassSessionFieldsFragment;
}

function callbacks(tag: string): { cb: RoomCallbacks; calls: string[] } {
  const calls: string[] = [];
  const f = (name: string) => () => void calls.push(`${tag}:${name}`);
  const cb = Object.fromEntries(
    ['onMediaChange', 'onLeft', 'onRaise', 'onLower', 'onReact', 'onSpeakResult', 'onWatermarkSeen', 'onLeaveStage', 'onPin', 'onViewChange', 'onSyncLost', 'onMicReport'].map((k) => [k, f(k)]),
  ) as unknown as RoomCallbacks;
  return { cb: { ...cb, onLeave: async () => void calls.push(`${tag}:onLeave`) }, calls };
}

function inputs(more: Partial<RoomPropsInputs> = {}): RoomPropsInputs {
  const memo = emptyFrozen();
  const fx = roomPropsFixture();
  return {
    session: session(),
    viewer: fx.viewer,
    gender: (id, g) => frozenGender(memo, 'ses-1', id, g),
    connection: fx.connection,
    media: fx.media,
    reconnecting: false,
    lostHint: null,
    hands: [{ account: person('u-binh', 'Bình', null), raisedAt: '2026-12-19T02:05:00.000Z', position: 1, pin: null }],
    reactions: {},
    reactionStamps: {},
    speakEvent: null,
    focus: 'off',
    rejoinedLeftAt: null,
    watermarkSeen: false,
    level: 'G1_2',
    ageBand: 'LITTLE',
    board: { active: null, classSync: null, hiddenSeq: 0, pageCount: 2 },
    workspace: { controller: null, reachable: true },
    mutedAt: null,
    shell: 'macos',
    ...more,
  };
}

describe('the room props', () => {
  it('have every field of the shared fixture', () => {
    const p = roomPropsOf(inputs(), callbacks('a').cb);
    for (const k of Object.keys(roomPropsFixture()).filter((k) => k !== 'assistant')) expect(p).toHaveProperty(k);
    expect(Object.keys(callbacksOf(p)).sort()).toEqual(Object.keys(callbacksOf(roomPropsFixture())).sort());
  });

  it('carry the session as the room shows it', () => {
    const p = roomPropsOf(inputs(), callbacks('a').cb);
    expect(p).toMatchObject({
      header: { subjectName: 'Toán', className: '3A', teacherName: 'Trần Lan', teacherGender: 'FEMALE' },
      peerCamsAllowed: false,
      watermark: 'Nguyễn An',
      hands: [{ accountId: 'u-binh', position: 1 }],
      board: { level: 'G1_2', pageCount: 2 },
      mic: { myMic: 'FOLLOW_POLICY', micPolicyVersion: 3 },
      host: { lost: true, hasController: true, leftOnPurpose: false },
    });
  });

  it.each([
    ['a name and user name', { mode: 'NAME_USERNAME', text: 'Nguyễn An · an.nguyen' }, 'Nguyễn An · an.nguyen'],
    ['mode off, with a text left in it', { mode: 'OFF', text: 'Nguyễn An' }, null],
    ['an empty text', { mode: 'USERNAME', text: '  ' }, null],
    ['no watermark', null, null],
  ] as const)('carry the watermark to draw: %s', (_w, watermark, shown) => {
    const p = roomPropsOf(inputs({ session: session({ watermark: watermark as ClassSessionFieldsFragment['watermark'] }) }), callbacks('a').cb);
    expect(p.watermark).toBe(shown);
  });

  it('keep the first teacher gender of the stay, and the media connection while only the channel is down', () => {
    const i = inputs();
    roomPropsOf(i, callbacks('a').cb);
    const p = roomPropsOf({ ...i, session: session({ teacher: person('u-gv', 'Trần Lan', 'MALE') }), reconnecting: true, lostHint: 1_000 }, callbacks('a').cb);
    expect(p.header.teacherGender).toBe('FEMALE');
    expect(p.teacher?.gender).toBe('FEMALE');
    // The media room rides out the drop itself and reports a loss against the hint.
    expect(p.connection).toEqual(i.connection);
    expect(p.reconnecting).toBe(true);
    expect(p.lostHint).toBe(1_000);
  });

  it.each([
    ['linux', false],
    ['windows', false],
    ['macos', true],
  ] as const)('name the %s shell to the share part, with the surface question: %s', (shell, asks) => {
    const pickSurface = () => {};
    const p = roomPropsOf(inputs({ shell, pickSurface }), callbacks('a').cb);
    expect(p.share.shell).toBe(shell);
    expect('pickSurface' in p.share).toBe(asks);
  });

  it('keep each callback identity across renders, calling the latest', () => {
    const a = callbacks('a');
    const b = callbacks('b');
    const { result, rerender } = renderHook(({ cb }) => roomPropsOf(inputs(), useStableCallbacks(cb)), { initialProps: { cb: a.cb } });
    const first = callbacksOf(result.current);
    rerender({ cb: b.cb });
    const second = callbacksOf(result.current);
    for (const k of Object.keys(first)) expect(second[k], k).toBe(first[k]);
    result.current.onRaise();
    result.current.board.onPin({ boardId: 'b', pageId: 'p', x: 1, y: 2 });
    expect(a.calls).toEqual([]);
    expect(b.calls).toEqual(['b:onRaise', 'b:onPin']);
  });
});

describe('reactions as they arrive', () => {
  it('gives each reaction of a person a new stamp, even the same one twice at once', () => {
    let r: ReactionsIn = { of: {}, at: {} };
    const stamps: number[] = [];
    for (const [from, emoji] of [['u-binh', 'CLAP'], ['u-binh', 'CLAP'], ['u-chi', 'WOW'], ['u-binh', 'HEART']] as const) {
      r = withReaction(r, from, emoji);
      stamps.push(r.at[from]!);
    }
    expect(r.of).toEqual({ 'u-binh': 'HEART', 'u-chi': 'WOW' });
    expect(new Set(stamps.filter((_, i) => i !== 2)).size).toBe(3);
  });
});
