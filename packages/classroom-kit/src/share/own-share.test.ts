import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RoomEvent } from 'livekit-client';
import { reapplyAudience, setAudience, type TrackPermission } from '../livekit/audience';
import { deferred, FakeRoom, type Deferred, type FakeCall } from '../livekit/room-fake';
import { SHARE_CAPTURE, SHARE_LOWER_LAYERS, SHARE_TOP_LAYER } from './capture';
import { ShareEventGate, SHARE_OPEN_TIMEOUT_MS, SHARE_PERMISSION_WAIT_MS, SHARE_PICK_TIMEOUT_MS, SHARE_TRACK_GRACE_MS, type ShareEvent, type ShareNotice, type ShareSlot } from './model';
import { OwnShare, claimSlot } from './own-share';

// A captured screen as the chooser hands it over.
class Screen {
  stopped = false;
  private readonly ended = new Set<() => void>();
  readonly kind = 'video';
  contentHint = '';
  constructor(
    readonly label = 'Bài tập.docx',
    private readonly surface = 'window',
  ) {}
  getSettings() {
    return { displaySurface: this.surface };
  }
  stop() {
    this.stopped = true;
  }
  addEventListener(_: string, fn: () => void) {
    this.ended.add(fn);
  }
  removeEventListener(_: string, fn: () => void) {
    this.ended.delete(fn);
  }
  /** The system's own stop button. */
  end() {
    this.stopped = true;
    for (const fn of [...this.ended]) fn();
  }
}

const streamOf = (...tracks: Screen[]) =>
  ({ getVideoTracks: () => tracks, getAudioTracks: () => [], getTracks: () => tracks }) as unknown as MediaStream;

const mySlot = (o: Partial<ShareSlot> = {}): ShareSlot => ({
  shareId: 'sh-1',
  sharerId: 'me',
  sharerName: 'Nguyễn An',
  sharerGender: null,
  role: 'STUDENT',
  startedAt: '2026-03-02T08:00:00.000Z',
  version: 1,
  ...o,
});
const teacherSlot = mySlot({ shareId: 'sh-t', sharerId: 'u-gv', sharerName: 'Trần Thị Lan', role: 'MAIN_TEACHER', version: 3 });

interface Rig {
  share: OwnShare;
  room: FakeRoom;
  log: FakeCall[];
  notices: ShareNotice[];
  chooser: Deferred<MediaStream>[];
  starts: Deferred<ShareSlot>[];
  stops: string[];
  stopGate: Deferred<void> | null;
  slot: ShareSlot | null;
  event: ShareEvent | null;
  /** Applies an event the way the room does: only newer versions. */
  send(e: ShareEvent): void;
}

function rig(o: { guardTitle?: string; noRight?: boolean } = {}): Rig {
  const log: FakeCall[] = [];
  const room = new FakeRoom(1, {}, log);
  if (o.noRight) room.localParticipant.permissions = { canPublish: true, canPublishSources: [1, 2] };
  room.join('u-gv');
  room.join('u-binh');
  setAudience(room, { staff: new Set(['u-gv']) });
  const gate = new ShareEventGate();
  const r: Rig = {
    room,
    log,
    notices: [],
    chooser: [],
    starts: [],
    stops: [],
    stopGate: null,
    slot: null,
    event: null,
    send: (e) => {
      if (!gate.accept(e)) return;
      r.event = e;
      r.share.onEvent(e);
    },
    share: null as never,
  };
  r.share = new OwnShare({
    me: 'me',
    room: () => room,
    backend: () => ({
      start: () => {
        const d = deferred<ShareSlot>();
        r.starts.push(d);
        return d.promise;
      },
      stop: async (id) => {
        r.stops.push(id);
        if (r.stopGate) await r.stopGate.promise;
      },
    }),
    displayMedia: () => {
      const d = deferred<MediaStream>();
      r.chooser.push(d);
      return d.promise;
    },
    guardTitle: () => o.guardTitle,
    audience: (screen) => setAudience(room, { screen }),
    timers: { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as never) },
    notice: (n) => r.notices.push(n),
    slot: () => r.slot,
    event: () => r.event,
    callOf: (id) => (id === 'u-gv' ? 'Cô Lan' : null),
  });
  return r;
}

const settle = () => vi.advanceTimersByTimeAsync(0);
const phase = (r: Rig) => r.share.getState().mine?.phase ?? null;
const plans = (r: Rig) => r.log.filter((c) => c.name === 'setTrackSubscriptionPermissions');
const classmateList = (c: FakeCall) => (c.args[1] as TrackPermission[]).find((p) => p.participantIdentity === 'u-binh')?.allowedTrackSids;

/** Start and choose a screen: the slot is asked for. */
async function chosen(r: Rig): Promise<Screen> {
  void r.share.start();
  await settle();
  const screen = new Screen();
  r.chooser.at(-1)!.resolve(streamOf(screen));
  await settle();
  return screen;
}

/** Start, choose a screen, get the slot: live. */
async function live(r: Rig, slot = mySlot()): Promise<Screen> {
  const screen = await chosen(r);
  r.starts.at(-1)!.resolve(slot);
  await settle();
  return screen;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('a share from the chooser to live', () => {
  it('captures with the constraints, publishes the layers, and only staff may receive the screen before the stage shows it', async () => {
    const r = rig();
    const opts: unknown[] = [];
    const dm = vi.fn(async (o: unknown) => {
      opts.push(o);
      return streamOf(new Screen());
    });
    (r.share as unknown as { d: { displayMedia: unknown } }).d.displayMedia = dm;
    void r.share.start();
    await settle();
    expect(opts).toEqual([SHARE_CAPTURE]);
    expect(phase(r)).toBe('opening');
    r.starts[0]!.resolve(mySlot());
    await settle();
    expect(phase(r)).toBe('live');

    const publish = r.log.findIndex((c) => c.name === 'publishTrack');
    const before = plans(r).filter((c) => r.log.indexOf(c) < publish).at(-1)!;
    expect(before.args[0]).toBe(false);
    expect(classmateList(before)).toEqual([]);
    expect((before.args[1] as TrackPermission[]).find((p) => p.participantIdentity === 'u-gv')?.allowAll).toBe(true);
    const options = r.log[publish]!.args[1] as Record<string, unknown>;
    expect(options).toMatchObject({ source: 'screen_share', simulcast: true, degradationPreference: 'maintain-resolution', screenShareEncoding: SHARE_TOP_LAYER.encoding, screenShareSimulcastLayers: SHARE_LOWER_LAYERS });
    expect(options).not.toHaveProperty('name');
    expect(SHARE_TOP_LAYER.encoding).toEqual({ maxBitrate: 2_000_000, maxFramerate: 15 });
    expect(SHARE_LOWER_LAYERS.map((l) => [l.width, l.height, l.encoding.maxBitrate, l.encoding.maxFramerate])).toEqual([
      [640, 360, 300_000, 5],
      [1280, 720, 1_000_000, 10],
    ]);
  });

  it.each([
    ['a classmate joins', (room: FakeRoom) => room.join('u-chi')],
    ['the room reconnects', (room: FakeRoom) => room.reconnected()],
  ])('every re-application keeps the screen from classmates: %s', async (_n, happen) => {
    const r = rig();
    r.room.on(RoomEvent.ParticipantConnected, () => reapplyAudience(r.room));
    r.room.on(RoomEvent.Reconnected, () => reapplyAudience(r.room));
    await live(r);
    const sid = r.room.localParticipant.getTrackPublication('screen_share' as never)!.trackSid;
    happen(r.room);
    const last = plans(r).at(-1)!;
    expect(last.args[0]).toBe(false);
    for (const p of last.args[1] as TrackPermission[]) if (p.participantIdentity !== 'u-gv') expect(p.allowedTrackSids).not.toContain(sid);
    // Staged: everyone may receive it; back to the board: classmates lose it again.
    r.share.setStaged(true);
    expect(plans(r).at(-1)!.args).toEqual([true, []]);
    r.share.setStaged(false);
    expect(classmateList(plans(r).at(-1)!)).not.toContain(sid);
  });

  it('waits for the media server’s right to publish a screen, and publishes anyway when the wait runs out', async () => {
    const r = rig({ noRight: true });
    await chosen(r);
    r.starts[0]!.resolve(mySlot());
    await settle();
    expect(r.log.some((c) => c.name === 'publishTrack')).toBe(false);
    await vi.advanceTimersByTimeAsync(SHARE_PERMISSION_WAIT_MS);
    expect(r.log.some((c) => c.name === 'publishTrack')).toBe(true);
  });
});

describe('refusals, in event order', () => {
  it.each([
    ['busy with a classmate', { code: 'SHARE_BUSY', sharerIsStudent: true, sharerGivenName: 'Bình' }, { key: 'shareBusyKid', vars: { name: 'Bình' } }],
    ['not allowed', { code: 'SHARE_NOT_ALLOWED' }, { key: 'shareNotAllowed' }],
    ['forbidden', { code: 'FORBIDDEN' }, { key: 'shareNotAllowed' }],
    ['a network failure', new Error('offline'), { key: 'shareStartErr' }],
  ])('%s: the track stops, nothing published', async (_n, err, want) => {
    const r = rig();
    const screen = await chosen(r);
    r.starts[0]!.reject(err);
    await settle();
    expect(screen.stopped).toBe(true);
    expect(phase(r)).toBeNull();
    expect(r.notices).toEqual([{ tone: 'warn', ...want }]);
    expect(r.log.some((c) => c.name === 'publishTrack')).toBe(false);
  });

  it.each([
    ['only the taker’s STARTED arrives', [{ shareId: 'sh-t', sharerId: 'u-gv', state: 'STARTED', reason: null, version: 3 }], [{ key: 'shareTakenBy', vars: { name: 'Cô Lan' } }]],
    [
      'STOPPED then STARTED',
      [
        { shareId: 'sh-1', sharerId: 'me', state: 'STOPPED', reason: 'TAKEN_OVER', version: 2 },
        { shareId: 'sh-t', sharerId: 'u-gv', state: 'STARTED', reason: null, version: 3 },
      ],
      [{ key: 'shareTakenBy', vars: { name: 'Cô Lan' } }],
    ],
    [
      'the STARTED first, a late STOPPED after it',
      [
        { shareId: 'sh-t', sharerId: 'u-gv', state: 'STARTED', reason: null, version: 3 },
        { shareId: 'sh-1', sharerId: 'me', state: 'STOPPED', reason: 'TAKEN_OVER', version: 2 },
      ],
      [{ key: 'shareTakenBy', vars: { name: 'Cô Lan' } }],
    ],
    ['permission off', [{ shareId: 'sh-1', sharerId: 'me', state: 'STOPPED', reason: 'PERMISSION_OFF', version: 2 }], [{ key: 'shareOffToast' }]],
    ['stopped by the teacher', [{ shareId: 'sh-1', sharerId: 'me', state: 'STOPPED', reason: 'STOPPED_BY_TEACHER', version: 2 }], [{ key: 'shareStoppedByTeacher' }]],
    ['an older STARTED changes nothing', [{ shareId: 'sh-0', sharerId: 'u-gv', state: 'STARTED', reason: null, version: 1 }], []],
  ] as const)('a live share taken or stopped: %s', async (_n, events, want) => {
    const r = rig();
    const screen = await live(r);
    r.share.onSlot(mySlot());
    for (const e of events) r.send({ ...e });
    await settle();
    expect(r.notices).toMatchObject(want);
    expect(screen.stopped).toBe(want.length > 0);
    // The server ended it: no stop request of the student's own.
    expect(r.stops).toEqual([]);
  });

  it('taken over with no word of the taker: shareTaken after the grace time', async () => {
    const r = rig();
    await live(r);
    r.send({ shareId: 'sh-1', sharerId: 'me', state: 'STOPPED', reason: 'TAKEN_OVER', version: 2 });
    expect(r.notices).toEqual([]);
    await vi.advanceTimersByTimeAsync(SHARE_TRACK_GRACE_MS);
    expect(r.notices).toEqual([{ key: 'shareTaken', tone: 'warn' }]);
  });

  it('a teacher took the slot right after: the answer names them and the share is not taken', async () => {
    const r = rig();
    const screen = await live(r, teacherSlot);
    expect(screen.stopped).toBe(true);
    expect(r.notices).toEqual([{ key: 'shareTakenBy', vars: { name: 'Cô Lan' }, tone: 'warn' }]);
    expect(r.stops).toEqual([]);
  });
});

describe('the safety net on slot reads', () => {
  it.each([
    ['an empty read right after publishing keeps it', [null], false],
    ['an empty read once confirmed ends it', [mySlot(), null], true],
    ['a newer share ends it', [teacherSlot], true],
  ])('%s', async (_n, reads, ended) => {
    const r = rig();
    const screen = await live(r);
    for (const s of reads) {
      r.slot = s;
      r.share.onSlot(s);
    }
    expect(screen.stopped).toBe(ended);
  });
});

describe('generations', () => {
  it('a chooser answer after the pick timeout is stopped at once', async () => {
    const r = rig();
    void r.share.start();
    await settle();
    await vi.advanceTimersByTimeAsync(SHARE_PICK_TIMEOUT_MS);
    expect(phase(r)).toBeNull();
    expect(r.notices).toEqual([{ key: 'sharePickTimeout', tone: 'warn' }]);
    const late = new Screen();
    r.chooser[0]!.resolve(streamOf(late));
    await settle();
    expect(late.stopped).toBe(true);
    expect(r.starts).toHaveLength(0);
  });

  it('a chooser answer after the student pressed stop is stopped at once', async () => {
    const r = rig();
    void r.share.start();
    await settle();
    r.share.stop();
    const late = new Screen();
    r.chooser[0]!.resolve(streamOf(late));
    await settle();
    expect([late.stopped, r.starts.length, phase(r)]).toEqual([true, 0, null]);
  });

  it('a slot answered after the student gave up is released on the server', async () => {
    const r = rig();
    const screen = await chosen(r);
    r.share.stop();
    expect(screen.stopped).toBe(true);
    r.starts[0]!.resolve(mySlot({ shareId: 'sh-late' }));
    await settle();
    expect(r.stops).toEqual(['sh-late']);
    expect(r.log.some((c) => c.name === 'publishTrack')).toBe(false);
  });

  it('opening that hangs stops after its own timeout', async () => {
    const r = rig();
    await chosen(r);
    await vi.advanceTimersByTimeAsync(SHARE_OPEN_TIMEOUT_MS);
    expect(phase(r)).toBeNull();
    expect(r.notices).toEqual([{ key: 'shareStartErr', tone: 'warn' }]);
  });

  it('a new slot request waits for the stop still on its way', async () => {
    const r = rig();
    await live(r);
    r.stopGate = deferred();
    r.share.stop();
    expect(r.stops).toEqual(['sh-1']);
    void r.share.start();
    await settle();
    r.chooser[1]!.resolve(streamOf(new Screen()));
    await settle();
    expect(r.starts).toHaveLength(1);
    r.stopGate.resolve();
    await settle();
    expect(r.starts).toHaveLength(2);
  });

  it('the system’s stop button ends the share as the student’s stop', async () => {
    const r = rig();
    const screen = await live(r);
    screen.end();
    expect([phase(r), r.stops]).toEqual([null, ['sh-1']]);
    expect(r.log.some((c) => c.name === 'unpublishTrack')).toBe(true);
    expect(plans(r).at(-1)!.args).toEqual([true, []]);
  });
});

describe('capture refusals', () => {
  it.each([
    ['the app’s own window in a capture-blocked session', new Screen('Moravine Student', 'window'), 'Moravine Student', [{ key: 'shareOwnWindow', tone: 'warn' }], null],
    ['another window in the same session', new Screen('Sổ tay', 'window'), 'Moravine Student', [], 'opening'],
  ])('%s', async (_n, screen, guardTitle, notices, after) => {
    const r = rig({ guardTitle });
    void r.share.start();
    await settle();
    r.chooser[0]!.resolve(streamOf(screen));
    await settle();
    expect(r.notices).toEqual(notices);
    expect(phase(r)).toBe(after);
    expect(r.starts.length).toBe(after ? 1 : 0);
  });

  it.each([
    ['cancelled is silent', 'NotAllowedError', '', null],
    ['blocked by the system shows the note', 'NotAllowedError', 'Permission denied by system', 'blocked'],
    ['an unsupported chooser', 'NotSupportedError', '', 'unsupported'],
  ])('%s', async (_n, name, message, problem) => {
    const r = rig();
    void r.share.start();
    await settle();
    r.chooser[0]!.reject(Object.assign(new Error(message), { name }));
    await settle();
    expect([phase(r), r.share.getState().problem]).toEqual([null, problem]);
  });
});

describe('claiming the slot', () => {
  const backend = (answers: ShareSlot[]) => {
    const stops: string[] = [];
    return { stops, b: { start: async () => answers.shift()!, stop: async (id: string) => void stops.push(id) } };
  };
  it.each([
    ['a fresh share', [mySlot({ shareId: 'sh-2' })], 'sh-2', []],
    ['the share just ended, then a new one', [mySlot(), mySlot({ shareId: 'sh-2' })], 'sh-2', ['sh-1']],
  ])('%s', async (_n, answers, got, stops) => {
    const { b, stops: seen } = backend(answers);
    expect((await claimSlot(b, 'me', new Set(['sh-1']))).shareId).toBe(got);
    expect(seen).toEqual(stops);
  });
  it('the same ended share twice is stale', async () => {
    const { b } = backend([mySlot(), mySlot()]);
    await expect(claimSlot(b, 'me', new Set(['sh-1']))).rejects.toMatchObject({ code: 'SHARE_STALE' });
  });
});
