import { Track } from 'livekit-client';
import { describe, expect, it } from 'vitest';
import { FakeRooms } from '../../livekit/room-fake';
import { FakeTime, flush } from '../../logic/fake-time';
import { MainShareConnection, type ShareViewGrant } from './main-share-view';

const GRANT: ShareViewGrant = { room: 'ses-1', token: 'view-tok', shareId: 'sh1', sharerId: 'u-gv-lan' };

function world(withMic: boolean, grants: Array<ShareViewGrant | Error> = [GRANT]) {
  const rooms = new FakeRooms();
  const time = new FakeTime();
  let asked = 0;
  const conn = new MainShareConnection(
    { shareId: 'sh1', sharerId: 'u-gv-lan', withMic },
    {
      url: 'wss://media.test',
      grant: async () => {
        const g = grants[Math.min(asked++, grants.length - 1)]!;
        if (g instanceof Error) throw g;
        return g;
      },
      makeRoom: rooms.make,
      timers: time,
    },
  );
  return { rooms, time, conn, asked: () => asked };
}

const subscribed = (rooms: FakeRooms) => rooms.log.filter((c) => c.name === 'setSubscribed').map((c) => c.args.slice(0, 2).join(' '));

describe('the view-only connection to the main room', () => {
  it.each([
    [true, ['staff:u-gv-lan screen_share', 'staff:u-gv-lan screen_share_audio', 'staff:u-gv-lan microphone']],
    [false, ['staff:u-gv-lan screen_share', 'staff:u-gv-lan screen_share_audio']],
  ])('with the microphone %s: joins without automatic subscription and subscribes to the sharer only', async (withMic, want) => {
    const w = world(withMic);
    w.conn.start();
    await flush();
    const room = w.rooms.last;
    expect(room.options).toMatchObject({ adaptiveStream: true, dynacast: false });
    expect(w.rooms.log.find((c) => c.name === 'connect')?.args).toEqual(['wss://media.test', 'view-tok', { autoSubscribe: false }]);
    // Present before, published later, and joining later: each is checked the same way.
    room.join('u-binh');
    room.remoteAnnounce('u-binh', Track.Source.Microphone);
    room.remoteAnnounce('u-binh', Track.Source.Camera);
    room.remoteAnnounce('staff:u-gv-lan', Track.Source.Camera);
    room.remoteAnnounce('staff:u-gv-lan', Track.Source.ScreenShare);
    room.remoteAnnounce('staff:u-gv-lan', Track.Source.ScreenShareAudio);
    room.remoteAnnounce('staff:u-gv-lan', Track.Source.Microphone);
    room.remoteAnnounce('staff:u-tg-minh', Track.Source.ScreenShare);
    expect(subscribed(w.rooms)).toEqual(want);
    const v = w.conn.getState();
    expect(v.screen?.source).toBe(Track.Source.ScreenShare);
    expect(v.audio.map((a) => a.track.source)).toEqual(withMic ? [Track.Source.ScreenShareAudio, Track.Source.Microphone] : [Track.Source.ScreenShareAudio]);
  });

  it('tries again after 2, 4 and 8 s, and counts afresh after a success', async () => {
    const w = world(true, [new Error('grant'), new Error('grant'), new Error('grant'), GRANT, new Error('grant')]);
    w.conn.start();
    await flush();
    const delays: number[] = [];
    for (let i = 0; i < 3; i++) {
      delays.push(w.time.pending()[0]!);
      await w.time.next();
    }
    expect(delays).toEqual([2000, 4000, 8000]);
    expect(w.rooms.made).toHaveLength(1);
    // The media library gives up on the connection: the next try waits 2 s again.
    w.rooms.last.drop(2 as never);
    expect(w.time.pending()).toEqual([2000]);
  });

  it('closes the connection when the target goes and never subscribes afterwards', async () => {
    const w = world(true);
    w.conn.start();
    await flush();
    w.conn.stop();
    await flush();
    w.rooms.last.remoteAnnounce('staff:u-gv-lan', Track.Source.ScreenShare);
    expect(w.rooms.names(1)).toContain('disconnect');
    expect(subscribed(w.rooms)).toEqual([]);
    expect(w.conn.getState().screen).toBeNull();
  });
});
