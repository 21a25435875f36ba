// @vitest-environment jsdom
// The stage's people inside the room screen over the recording media room:
// the teacher's big tile and its placeholders, the spotlight on a classmate
// and on the student (said once), the student's locked mic, and the video
// gate switching off a classmate left out of the column; the top bar's
// signal with its text.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConnectionQuality, RoomEvent, Track } from 'livekit-client';
import { FakeRooms } from '../../../livekit/room-fake';
import { roomPropsFixture, type RoomPropsOverrides } from '../../../room/props-fixture';
import { StudentRoom } from '../../StudentRoom';
import { SpeakerStage } from './SpeakerStage';
import { PEER_CAMS_KEY } from './class-cams';

const rooms = vi.hoisted(() => ({ current: null as null | { make: (o: unknown) => unknown } }));
vi.mock('../../../livekit/room-factory', () => ({ makeRoom: (options: unknown) => rooms.current!.make(options) }));

let fakes: FakeRooms;
let teacherHere = true;
beforeEach(() => {
  fakes = new FakeRooms();
  rooms.current = fakes as never;
  teacherHere = true;
  localStorage.clear();
  fakes.prepare = (r) => {
    if (teacherHere) r.join('u-gv-lan', 'Lan');
    r.join('u-binh', 'Lê Văn Bình');
    r.remotePublish('u-binh', Track.Source.Camera);
  };
});
afterEach(() => cleanup());

const settle = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
const slots = { people: () => <SpeakerStage /> };
const mount = async (o: RoomPropsOverrides = {}) => {
  const view = render(<StudentRoom {...roomPropsFixture({ slots, ...o })} />);
  await settle();
  return view;
};
const bigTile = () => document.querySelector<HTMLElement>('.room-pstage-big > figure')!;
const label = (el: Element | null) => el?.querySelector('figcaption .truncate')?.textContent ?? null;
const wallIds = () => [...document.querySelectorAll('[data-part="camera-wall"] [data-id]')].map((e) => e.getAttribute('data-id'));
const spotlight = (accountId: string, fullName: string) => ({ accountId, fullName, since: '2026-12-19T02:10:00Z' });

describe('the speaker stage', () => {
  it("the teacher's tile is the big one, read by the teacher's call; classmates hidden by default", async () => {
    await mount();
    expect(bigTile().dataset.id).toBe('u-gv-lan');
    expect(label(bigTile())).toBe('Cô Trần Thị Lan');
    expect(wallIds()).toEqual(['u-an']);
    expect(label(document.querySelector('[data-id="u-an"]'))).toBe('Bạn · Nguyễn An');
  });

  it('the teacher away: a disabled placeholder saying so', async () => {
    teacherHere = false;
    await mount();
    expect(bigTile().dataset.part).toBe('teacher-tile');
    expect(bigTile().getAttribute('aria-disabled')).toBe('true');
    expect(bigTile().textContent).toContain('Giáo viên tạm rời lớp');
  });

  it('classmates shown by the stored choice; a spotlight takes the big tile, the teacher heads the column, said once', async () => {
    localStorage.setItem(PEER_CAMS_KEY, '1');
    const view = await mount();
    expect(wallIds()).toEqual(['u-an', 'u-binh']);
    view.rerender(<StudentRoom {...roomPropsFixture({ slots, spotlight: spotlight('u-binh', 'Lê Văn Bình') })} />);
    await settle();
    expect(bigTile().dataset.id).toBe('u-binh');
    expect(document.querySelector('.room-pcol-head [data-id]')?.getAttribute('data-id')).toBe('u-gv-lan');
    expect(document.querySelector('[data-part="spot-announce"]')?.textContent).toBe('Giáo viên đưa Lê Văn Bình ra giữa lớp');
    view.rerender(<StudentRoom {...roomPropsFixture({ slots, spotlight: null })} />);
    await settle();
    expect(bigTile().dataset.id).toBe('u-gv-lan');
    expect(document.querySelector('[data-part="spot-announce"]')?.textContent).toBe('');
  });

  it('the student in the spotlight carries the pill; a locked mic is drawn locked', async () => {
    await mount({ spotlight: spotlight('u-an', 'Nguyễn An'), mic: { myMic: 'LOCKED' } });
    expect(bigTile().dataset.id).toBe('u-an');
    expect(bigTile().textContent).toContain('Bạn đang ở giữa lớp');
    expect(document.querySelector('[data-part="spot-announce"]')?.textContent).toBe('Bạn đang ở giữa lớp');
    expect(bigTile().querySelector('[data-mic]')?.getAttribute('data-mic')).toBe('locked');
  });

  it('a classmate left out of the column stops receiving video; back in the column, it gets it again', async () => {
    localStorage.setItem(PEER_CAMS_KEY, '1');
    const view = await mount({ peerCamsAllowed: false });
    const cam = () => fakes.last.remoteParticipants.get('u-binh')!.getTrackPublication(Track.Source.Camera)!;
    expect(wallIds()).toEqual(['u-an']);
    expect(cam().isEnabled).toBe(false);
    view.rerender(<StudentRoom {...roomPropsFixture({ slots, peerCamsAllowed: true })} />);
    await settle();
    expect(wallIds()).toEqual(['u-an', 'u-binh']);
    expect(cam().isEnabled).toBe(true);
    // The stored choice was never touched by the school's lock.
    expect(localStorage.getItem(PEER_CAMS_KEY)).toBe('1');
  });
});

describe("the stage's network signal", () => {
  const signal = () => document.querySelector<HTMLElement>('[data-screen="S25"] [data-part="net-signal"]');

  it('bars by the own quality, their text in the label', async () => {
    await mount();
    expect(signal()?.getAttribute('aria-label')).toBe('Mạng tốt');
    await act(async () => {
      const me = fakes.last.localParticipant;
      me.setQuality(ConnectionQuality.Poor);
      fakes.last.emit(RoomEvent.ConnectionQualityChanged, ConnectionQuality.Poor, me);
    });
    await settle();
    expect(signal()?.dataset.level).toBe('1');
    expect(signal()?.getAttribute('aria-label')).toBe('Mạng yếu');
  });
});
