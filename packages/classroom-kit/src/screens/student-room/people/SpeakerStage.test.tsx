// @vitest-environment jsdom
// The stage's people inside the room screen over the recording media room:
// the teacher's big tile and its placeholders, the spotlight on a classmate
// and on the student (said once), the student's locked mic, and the video
// gate switching off a classmate left out of the column; the top bar's
// signal with its text.
import { act, render, renderHook } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConnectionQuality, RoomEvent, Track } from 'livekit-client';
import { roomPropsFixture, type RoomPropsOverrides } from '../../../room/props-fixture';
import { useFakeRooms, settle } from '../../room-screen-fixture';
import { StudentRoom } from '../../StudentRoom';
import { SpeakerStage, useTileRoom } from './SpeakerStage';
import type { RoomPeople } from './context';
import { PEER_CAMS_KEY } from './class-cams';

vi.mock('../../../livekit/room-factory', () => import('../../room-screen-fixture').then((m) => m.fakeRoomFactory));

let teacherHere = true;
const room = useFakeRooms({ clearStorage: true });
beforeEach(() => {
  teacherHere = true;
  room.fakes.prepare = (r) => {
    if (teacherHere) r.join('u-gv-lan', 'Lan');
    r.join('u-binh', 'Lê Văn Bình');
    r.remotePublish('u-binh', Track.Source.Camera);
  };
});

const slots = { people: () => <SpeakerStage /> };
const mount = async (o: RoomPropsOverrides = {}) => {
  const view = render(<StudentRoom {...roomPropsFixture({ slots, ...o })} />);
  await settle();
  return view;
};
const bigTile = () => document.querySelector<HTMLElement>('[data-place="big"] figure')!;
const label = (el: Element | null) => el?.querySelector('figcaption .truncate')?.textContent ?? null;
const wallIds = () => [...document.querySelectorAll('[data-part="camera-wall"] [data-place="wall"] [data-id]')].map((e) => e.getAttribute('data-id'));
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
    expect(document.querySelector('[data-place="head"] [data-id]')?.getAttribute('data-id')).toBe('u-gv-lan');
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
    const cam = () => room.fakes.last.remoteParticipants.get('u-binh')!.getTrackPublication(Track.Source.Camera)!;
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

describe('tiles across changes', () => {
  // The teacher on stage, Bình on camera and microphone, classmates' cameras allowed, on the fake clock.
  const teacherAndBinhOnCamera = () => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
      localStorage.setItem(PEER_CAMS_KEY, '1');
      room.fakes.prepare = (r) => {
        r.join('u-gv-lan', 'Lan');
        r.join('u-binh', 'Lê Văn Bình');
        r.remotePublish('u-binh', Track.Source.Camera);
        r.remotePublish('u-binh', Track.Source.Microphone);
      };
  };
  const figures = () => new Map([...document.querySelectorAll<HTMLElement>('[data-part="speaker-stage"] figure[data-id]')].map((e) => [e.dataset.id!, e]));

  it('a speaker change swaps the big tile and the column without rebuilding any tile element', async () => {
    teacherAndBinhOnCamera();
    await mount();
    const before = figures();
    expect(bigTile().dataset.id).toBe('u-gv-lan');
    await act(async () => room.fakes.last.speakers(['u-binh']));
    for (let i = 0; i < 20 && bigTile().dataset.id !== 'u-binh'; i++) {
      await act(async () => void vi.advanceTimersByTime(250));
    }
    expect(bigTile().dataset.id).toBe('u-binh');
    expect(wallIds()).toEqual(['u-an']);
    expect(document.querySelector('[data-place="staff"] [data-id]')?.getAttribute('data-id')).toBe('u-gv-lan');
    const after = figures();
    expect([...after.keys()].sort()).toEqual([...before.keys()].sort());
    const rebuilt = [...after].filter(([id, el]) => before.get(id) !== el).map(([id]) => id);
    expect(rebuilt).toEqual([]);
  });

  it('a speaker change moves no element: every host stays in the wall in the people\'s order, two place marks change', async () => {
    teacherAndBinhOnCamera();
    await mount();
    const wall = document.querySelector('[data-part="camera-wall"]')!;
    const hosts = () => [...wall.children].map((h) => [(h as HTMLElement).dataset.slot, (h as HTMLElement).dataset.place, h.hasAttribute('data-out')]);
    expect(hosts()).toEqual([
      ['u-gv-lan', 'big', true],
      ['u-an', 'wall', false],
      ['u-binh', 'wall', false],
    ]);
    const moves: MutationRecord[] = [];
    const watch = new MutationObserver((m) => moves.push(...m));
    watch.observe(document.querySelector('[data-part="speaker-stage"]')!, { childList: true, subtree: true });
    await act(async () => room.fakes.last.speakers(['u-binh']));
    for (let i = 0; i < 20 && bigTile().dataset.id !== 'u-binh'; i++) {
      await act(async () => void vi.advanceTimersByTime(250));
    }
    watch.disconnect();
    expect(hosts()).toEqual([
      ['u-gv-lan', 'staff', true],
      ['u-an', 'wall', false],
      ['u-binh', 'big', true],
    ]);
    // Only the staff box's placeholder comes and goes; no host is moved.
    const moved = moves.flatMap((m) => [...m.addedNodes, ...m.removedNodes]).filter((n) => n instanceof HTMLElement && n.classList.contains('room-ptile-slot'));
    expect(moved).toEqual([]);
  });

  it("a speaker change counts the wall's view from the sizes measured last: no layout read, nothing watched anew", async () => {
    teacherAndBinhOnCamera();
    const log: string[] = [];
    const nameOf = (e: Element) => (e as HTMLElement).dataset.slot ?? (e as HTMLElement).dataset.part;
    vi.stubGlobal(
      'ResizeObserver',
      class {
        observe(e: Element) {
          log.push(`watch ${nameOf(e)}`);
        }
        unobserve(e: Element) {
          log.push(`let go ${nameOf(e)}`);
        }
        disconnect() {
          log.push('disconnect');
        }
      },
    );
    const reads = vi.spyOn(Element.prototype, 'getBoundingClientRect');
    try {
      await mount();
      // The wall and its first tile, whose size is every tile's.
      expect(log).toEqual(expect.arrayContaining(['watch camera-wall', 'watch u-an']));
      log.length = 0;
      reads.mockClear();
      await act(async () => room.fakes.last.speakers(['u-binh']));
      for (let i = 0; i < 20 && bigTile().dataset.id !== 'u-binh'; i++) {
        await act(async () => void vi.advanceTimersByTime(250));
      }
      expect(bigTile().dataset.id).toBe('u-binh');
      expect(log).toEqual([]);
      expect(reads).not.toHaveBeenCalled();
    } finally {
      reads.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  it('stars on classmates (a row up to three, then a count), none on staff; a rise flies one star for its time', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    localStorage.setItem(PEER_CAMS_KEY, '1');
    const stars: Record<string, number> = { 'u-an': 2, 'u-binh': 12, 'u-gv-lan': 5 };
    const activities = (n: Record<string, number>) => ({ starsOf: (id: string) => n[id] ?? 0 });
    const view = await mount({ activities: activities(stars) });
    const drawn = (id: string) => document.querySelector(`[data-id="${id}"] [data-part="tile-stars"]`);
    expect(drawn('u-an')?.textContent).toBe('★★');
    expect(drawn('u-an')?.getAttribute('aria-label')).toBe('2 sao');
    expect(drawn('u-binh')?.textContent).toBe('★ 10');
    expect(drawn('u-gv-lan')).toBeNull();
    const flying = () => document.querySelector('[data-id="u-an"] [data-part="star-fly"]');
    expect(flying()).toBeNull();
    view.rerender(<StudentRoom {...roomPropsFixture({ slots, activities: activities({ ...stars, 'u-an': 3 }) })} />);
    await settle();
    expect(flying()).not.toBeNull();
    expect(drawn('u-an')?.textContent).toBe('★★★');
    await act(async () => void vi.advanceTimersByTime(1_799));
    expect(flying()).not.toBeNull();
    await act(async () => void vi.advanceTimersByTime(1));
    expect(flying()).toBeNull();
  });

  it.each([
    { band: 'LITTLE' as const, dm: true, button: false, item: false },
    { band: 'KID' as const, dm: true, button: true, item: true },
    { band: 'SENIOR' as const, dm: false, button: true, item: false },
  ])('the staff tile menu in band $band (private thread allowed: $dm)', async ({ band, dm, button, item }) => {
    const opened: string[] = [];
    const chat = { canDm: (id: string) => dm && id === 'u-gv-lan', openDm: (id: string) => opened.push(id) };
    await mount({ ageBand: band, chat });
    const more = bigTile().querySelector<HTMLButtonElement>('[data-part="tile-menu-button"]');
    expect(!!more).toBe(button);
    expect(document.querySelector('[data-id="u-an"] [data-part="tile-menu-button"]')).toBeNull();
    if (!more) return;
    expect(more.getAttribute('aria-label')).toBe('Thao tác với Cô Trần Thị Lan');
    await act(async () => more.click());
    const menu = document.querySelector('[role="menu"]')!;
    expect(menu.textContent).toContain('Cô Trần Thị Lan');
    const dmItem = menu.querySelector<HTMLButtonElement>('[data-part="tile-dm"]');
    expect(!!dmItem).toBe(item);
    if (!dmItem) return;
    expect(dmItem.textContent).toBe('Nhắn tin riêng');
    await act(async () => dmItem.click());
    expect(opened).toEqual(['u-gv-lan']);
    expect(document.querySelector('[role="menu"]')).toBeNull();
  });

  it("a plain share holds the big tile; the teacher heads the column and a spotlighted classmate stays in it with video", async () => {
    localStorage.setItem(PEER_CAMS_KEY, '1');
    await mount({ share: { plain: { identity: 'u-gv-lan', track: null } }, spotlight: spotlight('u-binh', 'Lê Văn Bình') });
    expect(bigTile().dataset.part).toBe('share-tile');
    expect(label(bigTile())).toBe('Cô Trần Thị Lan');
    expect(document.querySelector('[data-place="head"] [data-id]')?.getAttribute('data-id')).toBe('u-gv-lan');
    expect(wallIds()).toEqual(['u-an', 'u-binh']);
    expect(room.fakes.last.remoteParticipants.get('u-binh')!.getTrackPublication(Track.Source.Camera)!.isEnabled).toBe(true);
  });

  it("the board cue on the tile of the student at the board, before a raised hand", async () => {
    localStorage.setItem(PEER_CAMS_KEY, '1');
    const state = { status: 'online', offlineSince: null, pending: 0, perm: { stage: 'u-binh' }, showcase: null };
    const sync = { getState: () => state, subscribe: () => () => {} };
    await mount({ board: { classSync: sync as never }, hands: [{ accountId: 'u-binh' } as never, { accountId: 'u-an' } as never] });
    const flag = (id: string) => document.querySelector(`[data-part="speaker-stage"] [data-id="${id}"] [data-flag]`);
    expect(flag('u-binh')?.getAttribute('data-flag')).toBe('onboard');
    expect(flag('u-binh')?.textContent).toBe('Đang lên bảng');
    expect(flag('u-an')?.getAttribute('data-flag')).toBe('hand');
  });
});

describe("the stage's network signal", () => {
  const signal = () => document.querySelector<HTMLElement>('[data-screen="S25"] [data-part="net-signal"]');

  it('bars by the own quality, their text in the label', async () => {
    await mount();
    expect(signal()?.getAttribute('aria-label')).toBe('Mạng tốt');
    await act(async () => {
      const me = room.fakes.last.localParticipant;
      me.setQuality(ConnectionQuality.Poor);
      room.fakes.last.emit(RoomEvent.ConnectionQualityChanged, ConnectionQuality.Poor, me);
    });
    await settle();
    expect(signal()?.dataset.level).toBe('1');
    expect(signal()?.getAttribute('aria-label')).toBe('Mạng yếu');
  });
});

describe('the room as tiles read it', () => {
  const base = {
    t: ((k: string) => k) as unknown as RoomPeople['t'],
    connecting: false,
    micLocked: false,
    host: null,
    hostText: { lost: 'away', sub: null },
    onBoardId: null,
    tileMenu: true,
    dm: { can: () => false, open: () => {} },
    p: { reactions: {} },
    room: { remotes: [] },
    level: 0,
  } as unknown as RoomPeople;
  // A new media view (someone speaks) or a fresh host text of the same words keeps the object; what a tile shows renews it.
  it.each<[string, Partial<RoomPeople>, boolean]>([
    ['a new media view', { room: { remotes: [] } as unknown as RoomPeople['room'] }, true],
    ['the host text rebuilt with the same words', { hostText: { lost: 'away', sub: null } }, true],
    ['a new fallback level', { level: 1 }, true],
    ['someone goes to the board', { onBoardId: 'u-binh' }, false],
    ['the mic locked', { micLocked: true }, false],
    ['the host text changes', { hostText: { lost: 'gone', sub: null } }, false],
    ['a new reaction', { p: { reactions: { 'u-binh': 'CLAP' } } as unknown as RoomPeople['p'] }, false],
  ])('%s: kept %s', (_, change, kept) => {
    const { result, rerender } = renderHook((ctx: RoomPeople) => useTileRoom(ctx), { initialProps: base });
    const first = result.current;
    rerender({ ...base, ...change });
    expect(result.current === first).toBe(kept);
  });
});
