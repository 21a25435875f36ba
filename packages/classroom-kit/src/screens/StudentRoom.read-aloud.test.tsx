// @vitest-environment jsdom
// Toasts read aloud at the youngest level: on the board side a toast offers
// "Nghe đọc to" and is read once as it comes while the board's read-aloud
// option is on; elsewhere, at other levels or without a voice, neither.
import { act, fireEvent, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { UiLevel } from '../board/screens/levels';
import type { RoomToast } from '../room/props';
import { roomPropsFixture, type RoomPropsOverrides } from '../room/props-fixture';
import { RoomSpeechProvider, type RoomSpeech } from './student-room/read-aloud';
import { useFakeRooms, settle } from './room-screen-fixture';
import { StudentRoom } from './StudentRoom';

vi.mock('../livekit/room-factory', () => import('./room-screen-fixture').then((m) => m.fakeRoomFactory));

useFakeRooms({ fakeClock: true, teacher: false });

class FakeSpeech implements RoomSpeech {
  said: [string, string][] = [];
  constructor(private readonly voice: boolean) {}
  can = () => this.voice;
  say = (text: string, language: string) => void this.said.push([text, language]);
  subscribe = () => () => {};
}

function syncWith(readAloud?: boolean) {
  const state = { status: 'online', offlineSince: null, pending: 0, perm: { stage: '' }, showcase: null, ...(readAloud === undefined ? {} : { options: { readAloud } }) };
  return { getState: () => state, subscribe: () => () => {} };
}

interface Case {
  level: UiLevel;
  voice?: boolean;
  /** The board shown, with its read-aloud option (undefined: as the sync's default). */
  board?: { readAloud?: boolean };
  /** Who sends the toast: a board slot, or the room itself (the focus toast). */
  from: 'board' | 'room';
  button: boolean;
  said: boolean;
}

async function mount(c: Case) {
  const speech = new FakeSpeech(c.voice ?? true);
  let boardToast: ((t: RoomToast) => void) | null = null;
  const sync = syncWith(c.board?.readAloud);
  const board = c.board ? { active: { sync: sync as never, initial: {} }, classSync: sync as never } : {};
  const props = (o: RoomPropsOverrides) =>
    roomPropsFixture({
      language: 'VI',
      board: { level: c.level, ...board },
      slots: {
        teacherBoard: ({ toast }) => {
          boardToast = toast;
          return null;
        },
      },
      ...o,
    });
  const view = render(
    <RoomSpeechProvider speech={speech}>
      <StudentRoom {...props({})} />
    </RoomSpeechProvider>,
  );
  await settle();
  const send = async () => {
    if (c.from === 'board') act(() => boardToast!({ text: 'Cô cho bạn viết', icon: 'ph-pencil-simple', kind: 'info' }));
    else view.rerender(
      <RoomSpeechProvider speech={speech}>
        <StudentRoom {...props({ focus: 'on' })} />
      </RoomSpeechProvider>,
    );
    await settle();
  };
  return { speech, send };
}

const button = () => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Nghe đọc to') ?? null;

describe('toasts read aloud', () => {
  it.each<[string, Case]>([
    ['a board toast at G1_2 offers the button and is read at once', { level: 'G1_2', board: {}, from: 'board', button: true, said: true }],
    ['a room toast while the board shows, at G1_2', { level: 'G1_2', board: {}, from: 'room', button: true, said: true }],
    ['the board read-aloud option off: the button, no reading', { level: 'G1_2', board: { readAloud: false }, from: 'board', button: true, said: false }],
    ['the option on, said so by the board', { level: 'G1_2', board: { readAloud: true }, from: 'board', button: true, said: true }],
    ['a room toast on the stage, at G1_2: neither', { level: 'G1_2', from: 'room', button: false, said: false }],
    ['a board toast at G3_5: neither', { level: 'G3_5', board: {}, from: 'board', button: false, said: false }],
    ['a board toast at G6_12: neither', { level: 'G6_12', board: {}, from: 'board', button: false, said: false }],
    ['no voice for the language: no button', { level: 'G1_2', voice: false, board: { readAloud: false }, from: 'board', button: false, said: false }],
  ])('%s', async (_w, c) => {
    const r = await mount(c);
    await r.send();
    expect(document.querySelector('[data-part="room-toast"]')?.textContent).not.toBe('');
    expect(button() !== null).toBe(c.button);
    expect(r.speech.said.length).toBe(c.said ? 1 : 0);
  });

  it('reads the toast once as it comes, and again on the button, in the subject language', async () => {
    const r = await mount({ level: 'G1_2', board: {}, from: 'board', button: true, said: true });
    await r.send();
    await settle();
    expect(r.speech.said).toEqual([['Cô cho bạn viết', 'VI']]);
    fireEvent.click(button()!);
    expect(r.speech.said).toEqual([
      ['Cô cho bạn viết', 'VI'],
      ['Cô cho bạn viết', 'VI'],
    ]);
  });
});
