// The view-only connection from a group room to the main room while a
// teacher shares their screen there: it joins without automatic
// subscription and subscribes to the sharer's screen, its sound and (when
// asked) the sharer's microphone, nothing else, whenever they appear. A
// failed grant or connection, or a connection the media library gave up on,
// is tried again after 2, 4, then 8 s.

import { useEffect, useState, useSyncExternalStore } from 'react';
import { DisconnectReason, RoomEvent, type RoomOptions } from 'livekit-client';
import { liveKitUrl } from '../../logic/livekit-url';
import { createSdkRoom, type SdkRemoteParticipant, type SdkRemotePublication, type SdkRoom, type SdkTrack } from '../../livekit/room-sdk';
import { realTimers, type Timers } from '../../logic/reconnect';
import { followRetryMs, followSubscribes, isSharer, type MainShareTarget, type PubSource } from '../group-follow/follow-target';

/** The school's answer to the view-only grant. */
export interface ShareViewGrant {
  room: string;
  token: string;
  shareId: string;
  sharerId: string;
}

export interface MainShareView {
  screen: SdkTrack | null;
  trackName: string;
  audio: { track: SdkTrack; identity: string }[];
}

/** Adaptive streaming on, dynacast off: this connection only receives. */
export const SHARE_VIEW_OPTIONS: RoomOptions = { adaptiveStream: true, dynacast: false, disconnectOnPageLeave: false };

export interface MainShareDeps {
  grant(): Promise<ShareViewGrant>;
  url: string;
  makeRoom?: (o: RoomOptions) => SdkRoom;
  timers?: Timers;
}

const EMPTY: MainShareView = { screen: null, trackName: '', audio: [] };

export class MainShareConnection {
  private view: MainShareView = EMPTY;
  private readonly listeners = new Set<() => void>();
  private room: SdkRoom | null = null;
  private failures = 0;
  private retry: unknown = null;
  private stopped = false;
  private readonly timers: Timers;

  constructor(
    private readonly target: MainShareTarget,
    private readonly d: MainShareDeps,
  ) {
    this.timers = d.timers ?? realTimers;
  }

  getState = (): MainShareView => this.view;
  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  start(): void {
    void this.open();
  }

  stop(): void {
    this.stopped = true;
    if (this.retry !== null) this.timers.clearTimeout(this.retry);
    this.retry = null;
    const r = this.room;
    this.room = null;
    void r?.disconnect().catch(() => {});
    this.set(EMPTY);
  }

  private async open(): Promise<void> {
    if (this.stopped) return;
    let room: SdkRoom | null = null;
    try {
      const g = await this.d.grant();
      if (this.stopped) return;
      room = (this.d.makeRoom ?? createSdkRoom)(SHARE_VIEW_OPTIONS);
      this.watch(room);
      this.room = room;
      await room.connect(liveKitUrl(this.d.url), g.token, { autoSubscribe: false });
      if (this.stopped) return void room.disconnect().catch(() => {});
      this.failures = 0;
      for (const p of room.remoteParticipants.values()) this.check(p);
    } catch {
      if (room && this.room === room) this.room = null;
      void room?.disconnect().catch(() => {});
      this.again();
    }
  }

  private again(): void {
    if (this.stopped) return;
    this.failures += 1;
    this.set(EMPTY);
    this.retry = this.timers.setTimeout(() => {
      this.retry = null;
      void this.open();
    }, followRetryMs(this.failures));
  }

  private watch(room: SdkRoom): void {
    const mine = () => this.room === room && !this.stopped;
    room.on(RoomEvent.ParticipantConnected, ((p: SdkRemoteParticipant) => mine() && this.check(p)) as never);
    room.on(RoomEvent.TrackPublished, ((pub: SdkRemotePublication, p: SdkRemoteParticipant) => mine() && this.consider(pub, p)) as never);
    room.on(RoomEvent.TrackSubscribed, (() => mine() && this.read(room)) as never);
    room.on(RoomEvent.TrackUnsubscribed, (() => mine() && this.read(room)) as never);
    room.on(RoomEvent.Disconnected, ((reason?: DisconnectReason) => {
      if (!mine() || reason === DisconnectReason.CLIENT_INITIATED) return;
      this.room = null;
      this.again();
    }) as never);
  }

  private check(p: SdkRemoteParticipant): void {
    for (const pub of p.trackPublications.values()) this.consider(pub, p);
  }

  private consider(pub: SdkRemotePublication, p: SdkRemoteParticipant): void {
    if (followSubscribes(p.identity, pub.source as PubSource, this.target)) pub.setSubscribed?.(true);
  }

  private read(room: SdkRoom): void {
    let screen: SdkTrack | null = null;
    let trackName = '';
    const audio: MainShareView['audio'] = [];
    for (const p of room.remoteParticipants.values()) {
      if (!isSharer(p.identity, this.target.sharerId)) continue;
      for (const pub of p.trackPublications.values()) {
        if (!pub.track) continue;
        if (pub.source === 'screen_share') {
          screen = pub.track;
          trackName = (pub as { trackName?: string }).trackName ?? '';
        } else if (pub.kind === 'audio') audio.push({ track: pub.track, identity: p.identity });
      }
    }
    this.set({ screen, trackName, audio });
  }

  private set(v: MainShareView): void {
    this.view = v;
    for (const fn of [...this.listeners]) fn();
  }
}

const NONE = () => () => {};
const nothing = () => null;

/** The followed share while the target holds; rebuilt only when the share, the sharer, the microphone rule or the server change. */
export function useMainShareView(target: MainShareTarget | null, deps: Omit<MainShareDeps, 'url'> & { url: string | null }): MainShareView | null {
  const [conn, setConn] = useState<MainShareConnection | null>(null);
  const key = target && deps.url ? [target.shareId, target.sharerId, target.withMic, deps.url].join('|') : '';
  useEffect(() => {
    if (!target || !deps.url) return;
    const c = new MainShareConnection(target, { ...deps, url: deps.url });
    setConn(c);
    c.start();
    return () => {
      c.stop();
      setConn(null);
    };
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  return useSyncExternalStore(conn ? conn.subscribe : NONE, conn ? conn.getState : nothing);
}
