// One media room per URL and token (`useRoom`): connects after the previous
// room has finished leaving, follows the SDK's events into a `RoomView`,
// leaves a connection stuck reconnecting as lost, switches the student's
// microphone and camera with a stall guard, and gates remote video per
// identity.

import { RoomEvent, Track } from 'livekit-client';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { mediaPermission, type NetLevel, type RoomMediaProblem } from '../logic/device-check';
import { liveKitUrl } from '../logic/livekit-url';
import { reapplyAudience, retireAudience } from './audience';
import { watchHeardSpeakers } from './heardSpeakers';
import { markLeaving, quietLeaveErrors } from './leave-log';
import { watchReceiverQuality } from './receiverQuality';
import {
  leaveReasonOf,
  lostInMs,
  lostMark,
  MEDIA_ENABLE_TIMEOUT_MS,
  roomStateOf,
  ROSTER_SYNC_MS,
  switchProblem,
  type LeaveReason,
  type MediaKind,
  type RoomState,
  type SwitchOutcome,
} from './room-rules';
import { clearEnabledRequest, createSdkRoom, type SdkRoom, type SdkTrack } from './room-sdk';
import { participantsView, type OwnedTrack, type ParticipantView } from './room-view';

export type { LeaveReason, RoomState, MediaKind } from './room-rules';
export type { ParticipantView, OwnedTrack } from './room-view';

export interface RoomConnection {
  readonly url: string;
  readonly token: string;
}

export interface MediaPrefs {
  readonly micOn: boolean;
  readonly camOn: boolean;
  readonly micDeviceId?: string;
  readonly camDeviceId?: string;
}

export interface NetFail {
  readonly kind: MediaKind;
  /** Changes with every attempt. */
  readonly key: string;
}

export interface RoomView {
  readonly state: RoomState;
  readonly local: ParticipantView | null;
  readonly remotes: readonly ParticipantView[];
  readonly micProblem: RoomMediaProblem | null;
  readonly camProblem: RoomMediaProblem | null;
  readonly netFail: NetFail | null;
  readonly retryMedia: (kind: MediaKind) => void;
  /** Connected, but the platform does not let the room play audio yet. */
  readonly audioBlocked: boolean;
  readonly startAudio: () => void;
  readonly remoteAudio: readonly SdkTrack[];
  readonly remoteAudioOf: readonly OwnedTrack[];
  readonly lk: SdkRoom | null;
}

export type OnLeft = (reason: LeaveReason, lostSince?: number) => void;

// The last room's leave: a new room connects only once it has finished, or a
// late disconnect of the old one breaks the new one.
let previousLeave: Promise<unknown> = Promise.resolve();

const REDRAW_EVENTS = [
  RoomEvent.ParticipantConnected,
  RoomEvent.ParticipantDisconnected,
  RoomEvent.ParticipantActive,
  RoomEvent.ParticipantNameChanged,
  RoomEvent.ParticipantMetadataChanged,
  RoomEvent.Reconnected,
  RoomEvent.TrackSubscribed,
  RoomEvent.TrackUnsubscribed,
  RoomEvent.TrackMuted,
  RoomEvent.TrackUnmuted,
  RoomEvent.TrackPublished,
  RoomEvent.TrackUnpublished,
  RoomEvent.LocalTrackPublished,
  RoomEvent.LocalTrackUnpublished,
  RoomEvent.ConnectionQualityChanged,
  RoomEvent.ActiveSpeakersChanged,
  RoomEvent.ConnectionStateChanged,
  RoomEvent.AudioPlaybackStatusChanged,
  RoomEvent.ParticipantPermissionsChanged,
] as const;

const AUDIENCE_EVENTS = [RoomEvent.ParticipantConnected, RoomEvent.Reconnected, RoomEvent.LocalTrackPublished, RoomEvent.LocalTrackUnpublished] as const;

interface Snapshot {
  readonly state: RoomState;
  readonly local: ParticipantView | null;
  readonly remotes: readonly ParticipantView[];
  readonly remoteAudioOf: readonly OwnedTrack[];
  readonly canPlayAudio: boolean;
  readonly grants: string;
}

const IDLE: Snapshot = { state: 'idle', local: null, remotes: [], remoteAudioOf: [], canPlayAudio: true, grants: '' };

async function hasInput(kind: MediaKind): Promise<boolean | null> {
  try {
    const devices = await navigator.mediaDevices.enumerateDevices();
    return devices.some((d) => d.kind === (kind === 'mic' ? 'audioinput' : 'videoinput'));
  } catch {
    return null;
  }
}

const sourceOf = (kind: MediaKind) => (kind === 'mic' ? Track.Source.Microphone : Track.Source.Camera);

function trackEnabled(room: SdkRoom, kind: MediaKind): boolean {
  const pub = room.localParticipant.getTrackPublication(sourceOf(kind));
  return !!pub && !pub.isMuted && !!pub.track;
}

export function useRoom(
  connection: RoomConnection | null | undefined,
  media: MediaPrefs,
  onLeft: OnLeft,
  receiveVideo?: VideoGateInput,
  lostHint?: number | null,
): RoomView {
  const url = connection?.url ?? null;
  const token = connection?.token ?? null;
  const [room, setRoom] = useState<SdkRoom | null>(null);
  const [snap, setSnap] = useState<Snapshot>(IDLE);
  const onLeftRef = useRef(onLeft);
  onLeftRef.current = onLeft;
  const hintRef = useRef(lostHint);
  hintRef.current = lostHint;
  // Reconnecting since (once per episode) and the timer that gives up on it.
  const lost = useRef<{ since: number | null; timer: ReturnType<typeof setTimeout> | undefined; arm: () => void }>({
    since: null,
    timer: undefined,
    arm: () => {},
  });

  useEffect(() => {
    if (url === null || token === null) {
      setRoom(null);
      setSnap(IDLE);
      return;
    }
    quietLeaveErrors();
    const lk = createSdkRoom();
    let alive = true;
    let failed = false;
    let heard: ReadonlySet<string> = new Set();
    let estimates: ReadonlyMap<string, NetLevel> = new Map();
    let drawn = 0;
    // Before the connect call the SDK says disconnected; the view says connecting.
    let asked = false;

    const redraw = () => {
      if (!alive) return;
      const sdkState = roomStateOf(lk.state);
      const state: RoomState = failed ? 'failed' : !asked && sdkState === 'disconnected' ? 'connecting' : sdkState;
      const people = failed ? { local: null, remotes: [], remoteAudioOf: [] } : participantsView(lk, { heard, estimates });
      drawn = people.remotes.length;
      const perms = lk.localParticipant.permissions;
      setSnap({
        state,
        ...people,
        canPlayAudio: lk.canPlaybackAudio,
        grants: perms ? `${perms.canPublish}:${[...perms.canPublishSources].join(',')}` : '',
      });
    };

    const clearLost = () => {
      clearTimeout(lost.current.timer);
      lost.current.since = null;
      lost.current.timer = undefined;
    };
    const arm = () => {
      const since = lost.current.since;
      if (since === null || !alive) return;
      clearTimeout(lost.current.timer);
      lost.current.timer = setTimeout(() => {
        if (!alive || roomStateOf(lk.state) !== 'reconnecting') return;
        const mark = lostMark(since, hintRef.current);
        clearLost();
        onLeftRef.current('lost', mark);
        // Our own disconnect: it does not report again.
        markLeaving();
        void lk.disconnect();
      }, lostInMs(since, hintRef.current, Date.now()));
    };
    lost.current.arm = arm;

    const onState = () => {
      const s = roomStateOf(lk.state);
      if (s === 'reconnecting') {
        if (lost.current.since === null) {
          lost.current.since = Date.now();
          arm();
        }
      } else if (s === 'connected') {
        clearLost();
      }
    };
    const onDisconnected = (reason?: number) => {
      const mark = lost.current.since === null ? undefined : lostMark(lost.current.since, hintRef.current);
      clearLost();
      redraw();
      const why = leaveReasonOf(reason);
      if (why !== 'client') onLeftRef.current(why, mark);
    };
    const onAudience = () => reapplyAudience(lk);

    lk.on(RoomEvent.ConnectionStateChanged, onState);
    lk.on(RoomEvent.Disconnected, onDisconnected as never);
    for (const e of REDRAW_EVENTS) lk.on(e, redraw);
    for (const e of AUDIENCE_EVENTS) lk.on(e, onAudience);

    const onPageLeave = () => markLeaving();
    window.addEventListener('pagehide', onPageLeave);
    window.addEventListener('beforeunload', onPageLeave);

    // The roster check: a missed join or leave event is redrawn within 1.5 s.
    const roster = setInterval(() => {
      if (lk.remoteParticipants.size !== drawn) redraw();
    }, ROSTER_SYNC_MS);
    let stopWatchers: Array<() => void> = [];

    setRoom(lk);
    setSnap({ ...IDLE, state: 'connecting' });
    const waitFor = previousLeave;
    void (async () => {
      await waitFor.catch(() => {});
      if (!alive) return;
      asked = true;
      try {
        await lk.connect(liveKitUrl(url), token);
      } catch {
        if (!alive) return;
        failed = true;
        setRoom(null);
        redraw();
        return;
      }
      if (!alive) return;
      stopWatchers = [
        watchHeardSpeakers(lk, (h) => {
          heard = h;
          redraw();
        }),
        watchReceiverQuality(
          () => lk.remoteParticipants.values(),
          (q) => {
            estimates = q;
            redraw();
          },
        ),
      ];
      reapplyAudience(lk);
      redraw();
      // The join click still counts as a user gesture.
      lk.startAudio().then(redraw, redraw);
    })();

    return () => {
      alive = false;
      clearLost();
      clearInterval(roster);
      for (const stop of stopWatchers) stop();
      window.removeEventListener('pagehide', onPageLeave);
      window.removeEventListener('beforeunload', onPageLeave);
      for (const e of REDRAW_EVENTS) lk.off(e, redraw);
      for (const e of AUDIENCE_EVENTS) lk.off(e, onAudience);
      lk.off(RoomEvent.ConnectionStateChanged, onState);
      lk.off(RoomEvent.Disconnected, onDisconnected as never);
      // Leaving: no screen's reset may widen the plan before the disconnect lands.
      retireAudience(lk);
      markLeaving();
      const leaving = lk.disconnect().catch(() => {});
      previousLeave = Promise.all([waitFor.catch(() => {}), leaving]);
    };
  }, [url, token]);

  // A later hint may bring the mark closer (or make it due already).
  useEffect(() => {
    lost.current.arm();
  }, [lostHint]);

  const media$ = useRoomMedia(room, snap.state === 'connected', media, snap.grants);
  useVideoGate(room, receiveVideo);

  const startAudio = useCallback(() => {
    if (!room) return;
    room.startAudio().then(
      () => setSnap((s) => ({ ...s, canPlayAudio: room.canPlaybackAudio })),
      () => setSnap((s) => ({ ...s, canPlayAudio: room.canPlaybackAudio })),
    );
  }, [room]);

  return useMemo(
    () => ({
      state: snap.state,
      local: snap.local,
      remotes: snap.remotes,
      micProblem: media$.problems.mic,
      camProblem: media$.problems.cam,
      netFail: media$.netFail,
      retryMedia: media$.retry,
      audioBlocked: snap.state === 'connected' && !snap.canPlayAudio,
      startAudio,
      remoteAudio: snap.remoteAudioOf.map((o) => o.track),
      remoteAudioOf: snap.remoteAudioOf,
      lk: snap.state === 'failed' ? null : room,
    }),
    [snap, media$, startAudio, room],
  );
}

const serials = new WeakMap<object, number>();
let nextSerial = 1;
function serialOf(room: object): number {
  let n = serials.get(room);
  if (n === undefined) serials.set(room, (n = nextSerial++));
  return n;
}

interface MediaState {
  readonly problems: Readonly<Record<MediaKind, RoomMediaProblem | null>>;
  readonly keys: Readonly<Record<MediaKind, string>>;
}

/**
 * The student's microphone and camera in a connected room. Each request is
 * keyed by token, on/off, device, attempt and the publish grants, so a grant
 * given later (a teacher visiting a group) asks again.
 */
function useRoomMedia(room: SdkRoom | null, connected: boolean, media: MediaPrefs, grants: string) {
  const [attempts, setAttempts] = useState<Record<MediaKind, number>>({ mic: 0, cam: 0 });
  const [state, setState] = useState<MediaState>({ problems: { mic: null, cam: null }, keys: { mic: '', cam: '' } });
  const current = useRef<Record<MediaKind, string>>({ mic: '', cam: '' });

  const keyOf = (kind: MediaKind) => {
    const on = kind === 'mic' ? media.micOn : media.camOn;
    const device = (kind === 'mic' ? media.micDeviceId : media.camDeviceId) ?? '';
    // The room stands for its token: a new room always asks afresh.
    return JSON.stringify([room ? serialOf(room) : 0, on, device, attempts[kind], grants]);
  };
  const micKey = keyOf('mic');
  const camKey = keyOf('cam');

  const request = (kind: MediaKind, key: string, on: boolean, deviceId: string | undefined) => {
    // Asked already (a reconnection brings the room back, not a new request).
    if (!room || current.current[kind] === key) return;
    current.current[kind] = key;
    const settle = (problem: RoomMediaProblem | null) => {
      if (current.current[kind] !== key) return;
      setState((s) => ({ problems: { ...s.problems, [kind]: problem }, keys: { ...s.keys, [kind]: key } }));
    };
    // The newest outcome of this request wins, even when an older one takes
    // longer to judge (a stall judged after the late answer came).
    let judged = 0;
    const judge = async (outcome: SwitchOutcome) => {
      const mine = ++judged;
      const needsFacts = !(outcome.kind === 'done' && outcome.enabled === on);
      const hasDevice = needsFacts ? await hasInput(kind) : null;
      const permission = needsFacts && on ? await mediaPermission(kind === 'mic' ? 'microphone' : 'camera') : null;
      const hasLocalTrack = !!room.localParticipant.getTrackPublication(sourceOf(kind))?.track;
      if (mine === judged) settle(switchProblem(outcome, { on, hasDevice, permission, hasLocalTrack }));
    };
    void (async () => {
      if (kind === 'cam' && on && (await hasInput('cam')) === false) {
        settle('none');
        return;
      }
      if (current.current[kind] !== key) return;
      const stall = setTimeout(() => void judge({ kind: 'stalled' }), MEDIA_ENABLE_TIMEOUT_MS);
      const options = deviceId ? { deviceId } : undefined;
      const call = kind === 'mic' ? room.localParticipant.setMicrophoneEnabled(on, options) : room.localParticipant.setCameraEnabled(on, options);
      // A late answer still overwrites a stalled outcome.
      call.then(
        () => {
          clearTimeout(stall);
          void judge({ kind: 'done', enabled: trackEnabled(room, kind) });
        },
        (error: unknown) => {
          clearTimeout(stall);
          void judge({ kind: 'error', error });
        },
      );
    })();
  };

  useEffect(() => {
    if (connected) request('mic', micKey, media.micOn, media.micDeviceId);
  }, [connected, micKey]);
  useEffect(() => {
    if (connected) request('cam', camKey, media.camOn, media.camDeviceId);
  }, [connected, camKey]);

  const retry = useCallback((kind: MediaKind) => setAttempts((a) => ({ ...a, [kind]: a[kind] + 1 })), []);

  return useMemo(() => {
    // Only the current request's outcome counts.
    const mic = state.keys.mic === micKey ? state.problems.mic : null;
    const cam = state.keys.cam === camKey ? state.problems.cam : null;
    const netFail: NetFail | null = cam === 'network' ? { kind: 'cam', key: camKey } : mic === 'network' ? { kind: 'mic', key: micKey } : null;
    return { problems: { mic, cam }, netFail, retry };
  }, [state, micKey, camKey, retry]);
}

/** A video gate that can also say when it changed, so it is applied without a render of the room. */
export type VideoGateInput = ((identity: string) => boolean) & { subscribe?: (changed: () => void) => () => void };

/**
 * After every render, and whenever the gate says it changed, switches
 * reception of remote cameras off where the screen does not want them, and
 * gives it back to adaptive stream when it does again. Only what this layer
 * switched off is switched back.
 */
function useVideoGate(room: SdkRoom | null, receiveVideo: VideoGateInput | undefined) {
  const offByUs = useRef(new WeakSet<object>());
  const apply = useRef((room: SdkRoom, receiveVideo: VideoGateInput | undefined) => {
    for (const p of room.remoteParticipants.values()) {
      const pub = p.getTrackPublication(Track.Source.Camera);
      if (!pub?.track) continue;
      const wanted = receiveVideo ? receiveVideo(p.identity) : true;
      if (!wanted && !offByUs.current.has(pub)) {
        pub.setEnabled(false);
        offByUs.current.add(pub);
      } else if (wanted && offByUs.current.has(pub)) {
        offByUs.current.delete(pub);
        clearEnabledRequest(pub);
      }
    }
  }).current;
  useEffect(() => {
    if (room) apply(room, receiveVideo);
  });
  useEffect(() => {
    if (!room || !receiveVideo?.subscribe) return;
    return receiveVideo.subscribe(() => apply(room, receiveVideo));
  }, [room, receiveVideo, apply]);
}
