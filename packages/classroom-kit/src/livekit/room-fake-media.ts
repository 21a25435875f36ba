// The room of the browser build for tests (vite.media-fake.config.ts puts it
// behind the seam in place of the SDK's): real media tracks — a canvas
// capture per remote camera, a WebAudio oscillator per remote microphone, the
// browser's own devices for the student's — scripted by the test school
// server over a small control WebSocket. `?realSdk` makes the SDK's room
// instead, for its own failure path.

import { ConnectionQuality, ConnectionState, DisconnectReason, Room, RoomEvent, Track, type RoomOptions } from 'livekit-client';
import { FakeRoom, FakeTrack, type FakeCall } from './room-fake';
import type { SdkRoom } from './room-sdk';

type Command = { op: string } & Record<string, unknown>;

const HUES = [210, 20, 130, 280, 50, 330];
let hue = 0;

// A moving picture, so a playing tile shows new frames.
function canvasTrack(label: string): { track: MediaStreamTrack; stop: () => void } {
  const canvas = document.createElement('canvas');
  canvas.width = 320;
  canvas.height = 180;
  const g = canvas.getContext('2d')!;
  const h = HUES[hue++ % HUES.length];
  let frame = 0;
  const draw = () => {
    frame++;
    g.fillStyle = `hsl(${h} 60% 45%)`;
    g.fillRect(0, 0, 320, 180);
    g.fillStyle = '#fff';
    g.fillRect((frame * 6) % 320, 0, 24, 180);
    g.font = '20px sans-serif';
    g.fillText(label, 12, 30);
  };
  draw();
  const timer = setInterval(draw, 40);
  const track = canvas.captureStream(25).getVideoTracks()[0]!;
  return {
    track,
    stop: () => {
      clearInterval(timer);
      track.stop();
    },
  };
}

let audioContext: AudioContext | null = null;

function toneTrack(frequency: number): { track: MediaStreamTrack; stop: () => void } {
  audioContext ??= new AudioContext();
  const osc = audioContext.createOscillator();
  osc.frequency.value = frequency;
  const gain = audioContext.createGain();
  gain.gain.value = 0.05;
  const out = audioContext.createMediaStreamDestination();
  osc.connect(gain).connect(out);
  osc.start();
  const track = out.stream.getAudioTracks()[0]!;
  return {
    track,
    stop: () => {
      osc.stop();
      track.stop();
    },
  };
}

/** A track that plays like the SDK's: audio that may not autoplay makes the room's playback blocked. */
class MediaTrack extends FakeTrack {
  constructor(
    private readonly room: MediaFakeRoom,
    kind: Track.Kind,
    source: Track.Source,
    track: MediaStreamTrack,
    readonly stop: () => void,
  ) {
    super(kind, source, track);
  }
  override attach(element: HTMLMediaElement): HTMLMediaElement {
    super.attach(element);
    element.play().catch((e: unknown) => {
      if (this.kind === Track.Kind.Audio && (e as Error)?.name === 'NotAllowedError') this.room.setAudioPlayback(false);
    });
    return element;
  }
}

const REASONS: Record<string, DisconnectReason> = {
  CLIENT_INITIATED: DisconnectReason.CLIENT_INITIATED,
  DUPLICATE_IDENTITY: DisconnectReason.DUPLICATE_IDENTITY,
  PARTICIPANT_REMOVED: DisconnectReason.PARTICIPANT_REMOVED,
  ROOM_DELETED: DisconnectReason.ROOM_DELETED,
  SERVER_SHUTDOWN: DisconnectReason.SERVER_SHUTDOWN,
  SIGNAL_CLOSE: DisconnectReason.SIGNAL_CLOSE,
};

const SOURCES: Record<string, Track.Source> = {
  camera: Track.Source.Camera,
  microphone: Track.Source.Microphone,
  screen: Track.Source.ScreenShare,
};

const QUALITIES: Record<string, ConnectionQuality> = {
  excellent: ConnectionQuality.Excellent,
  good: ConnectionQuality.Good,
  poor: ConnectionQuality.Poor,
  lost: ConnectionQuality.Lost,
  unknown: ConnectionQuality.Unknown,
};

/** The microphone among the publish sources of a grant. */
const MIC_SOURCE = 2;

let rooms = 0;
const log: FakeCall[] = [];

export class MediaFakeRoom extends FakeRoom {
  private socket: WebSocket | null = null;
  /** Joined without automatic subscription: remote tracks wait for the layer to subscribe. */
  private manual = false;

  constructor(options: RoomOptions) {
    super(++rooms, options, log);
    this.record('new Room', options);
    this.localParticipant.answer = (kind, enabled) => this.switchLocal(kind, enabled);
    // As the school's tokens grant a student: camera and microphone; a screen once the slot is theirs.
    this.localParticipant.permissions = { canPublish: true, canPublishSources: [1, 2] };
    const publish = this.localParticipant.publishTrack.bind(this.localParticipant);
    this.localParticipant.publishTrack = async (track, options) => {
      const p = this.localParticipant.permissions;
      if (p && p.canPublishSources.length > 0 && !p.canPublishSources.includes(3)) {
        this.record('publishTrack refused', track.kind, options);
        throw new Error('insufficient permissions to publish a screen');
      }
      return publish(track, options);
    };
  }

  private async switchLocal(kind: 'mic' | 'cam', enabled: boolean): Promise<void> {
    const source = kind === 'mic' ? Track.Source.Microphone : Track.Source.Camera;
    const pub = this.localParticipant.getTrackPublication(source);
    if (!enabled) {
      if (pub) {
        (pub.track as MediaTrack | undefined)?.stop();
        this.localParticipant.unpublish(source);
        this.emit(RoomEvent.LocalTrackUnpublished, pub, this.localParticipant);
      }
      return;
    }
    if (pub && !pub.isMuted) return;
    const sources = this.localParticipant.permissions?.canPublishSources ?? [];
    // As the media server does: no microphone without the right (a group's mic lock).
    if (kind === 'mic' && sources.length > 0 && !sources.includes(MIC_SOURCE)) {
      this.record('publish refused', 'mic');
      throw new Error('insufficient permissions to publish a microphone');
    }
    const stream = await navigator.mediaDevices.getUserMedia(kind === 'mic' ? { audio: true } : { video: { width: 640, height: 360 } });
    const mst = stream.getTracks()[0]!;
    const track = new MediaTrack(this, kind === 'mic' ? Track.Kind.Audio : Track.Kind.Video, source, mst, () => mst.stop());
    const published = this.localParticipant.publish(source, { track });
    this.emit(RoomEvent.LocalTrackPublished, published, this.localParticipant);
  }

  override async connect(url: string, token: string, options?: { autoSubscribe?: boolean }): Promise<void> {
    this.record('connect', url, token, ...(options ? [options] : []));
    this.manual = options?.autoSubscribe === false;
    this.setState(ConnectionState.Connecting);
    const socket = new WebSocket(`${url}${url.includes('?') ? '&' : '?'}token=${encodeURIComponent(token)}`);
    this.socket = socket;
    await new Promise<void>((ok, fail) => {
      socket.onopen = () => ok();
      socket.onerror = () => fail(Object.assign(new Error('could not reach the media server'), { code: 1 }));
    }).catch((e: unknown) => {
      this.setState(ConnectionState.Disconnected);
      throw e;
    });
    socket.onmessage = (m) => void this.command(JSON.parse(String(m.data)) as { id: number; cmd: Command });
    socket.onclose = () => {
      if (this.state === ConnectionState.Connected) this.setState(ConnectionState.Reconnecting);
    };
    this.setState(ConnectionState.Connected);
  }

  override async disconnect(): Promise<void> {
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onclose = null;
      socket.close();
    }
    for (const p of [this.localParticipant, ...this.remoteParticipants.values()]) {
      for (const pub of p.trackPublications.values()) (pub.track as MediaTrack | undefined)?.stop?.();
    }
    await super.disconnect();
  }

  override async startAudio(): Promise<void> {
    this.record('startAudio');
    const elements = [...this.remoteParticipants.values()].flatMap((p) =>
      [...p.trackPublications.values()].flatMap((pub) => (pub.kind === Track.Kind.Audio && pub.track ? [...pub.track.attached] : [])),
    );
    try {
      await Promise.all(elements.map((el) => el.play()));
      if (!this.canPlaybackAudio) this.setAudioPlayback(true);
    } catch {
      if (this.canPlaybackAudio) this.setAudioPlayback(false);
    }
  }

  private async command({ id, cmd }: { id: number; cmd: Command }): Promise<void> {
    let answer: { id: number; ok: boolean; result?: unknown; error?: string };
    try {
      answer = { id, ok: true, result: await this.run(cmd) };
    } catch (e) {
      answer = { id, ok: false, error: (e as Error).message };
    }
    this.socket?.send(JSON.stringify(answer));
  }

  private async run(cmd: Command): Promise<unknown> {
    const str = (k: string) => String(cmd[k] ?? '');
    switch (cmd.op) {
      case 'join': {
        const identity = str('identity');
        const p = this.join(identity, str('name') || identity);
        if (cmd.quality) p.connectionQuality = QUALITIES[str('quality')] ?? ConnectionQuality.Unknown;
        if (cmd.camera) this.addRemote(identity, 'camera');
        if (cmd.mic) this.addRemote(identity, 'microphone', Boolean(cmd.micMuted));
        return { identity };
      }
      case 'publish':
        this.addRemote(str('identity'), str('source'), Boolean(cmd.muted));
        return null;
      case 'leave':
        this.leave(str('identity'));
        return null;
      case 'mute': {
        const p = this.remoteParticipants.get(str('identity'));
        const pub = p?.getTrackPublication(SOURCES[str('source')] ?? Track.Source.Unknown);
        if (!p || !pub) throw new Error('no such track');
        pub.isMuted = Boolean(cmd.muted);
        this.emit(cmd.muted ? RoomEvent.TrackMuted : RoomEvent.TrackUnmuted, pub, p);
        return null;
      }
      case 'speakers':
        this.speakers((cmd.identities as string[]) ?? []);
        return null;
      case 'quality': {
        const identity = str('identity');
        const p = identity === '' ? this.localParticipant : this.remoteParticipants.get(identity);
        if (!p) throw new Error('no such participant');
        p.setQuality(QUALITIES[str('quality')] ?? ConnectionQuality.Unknown);
        this.emit(RoomEvent.ConnectionQualityChanged, p.connectionQuality, p);
        return null;
      }
      case 'reconnecting':
        this.setState(cmd.signal ? ConnectionState.SignalReconnecting : ConnectionState.Reconnecting);
        return null;
      case 'reconnected':
        this.reconnected();
        return null;
      case 'disconnect': {
        const reason = REASONS[str('reason')];
        if (reason === undefined) throw new Error(`no such reason ${str('reason')}`);
        this.drop(reason);
        return null;
      }
      case 'grants': {
        const sources = (cmd.sources as number[]) ?? [];
        this.localParticipant.permissions = { canPublish: Boolean(cmd.canPublish), canPublishSources: sources };
        // A right taken away takes the published microphone with it.
        if (sources.length > 0 && !sources.includes(MIC_SOURCE)) await this.switchLocal('mic', false);
        this.emit(RoomEvent.ParticipantPermissionsChanged, undefined, this.localParticipant);
        return null;
      }
      case 'calls':
        return log.map((c) => ({ room: c.room, name: c.name, args: JSON.parse(JSON.stringify(c.args, (_k, v: unknown) => (v instanceof MediaStreamTrack ? v.kind : v))) }));
      case 'state':
        return {
          state: this.state,
          canPlaybackAudio: this.canPlaybackAudio,
          local: [...this.localParticipant.trackPublications.values()].map((p) => ({ source: p.source, sid: p.trackSid })),
          remotes: [...this.remoteParticipants.keys()],
          // Whether each remote camera is being received (the screen's video gate).
          cams: Object.fromEntries(
            [...this.remoteParticipants.values()].flatMap((p) => {
              const pub = p.getTrackPublication(Track.Source.Camera);
              return pub ? [[p.identity, pub.isEnabled]] : [];
            }),
          ),
        };
      default:
        throw new Error(`no such command ${cmd.op}`);
    }
  }

  private addRemote(identity: string, source: string, muted = false): void {
    const src = SOURCES[source];
    if (!src) throw new Error(`no such source ${source}`);
    const made = src === Track.Source.Microphone ? toneTrack(300 + 40 * this.remoteParticipants.size) : canvasTrack(identity);
    const kind = src === Track.Source.Microphone ? Track.Kind.Audio : Track.Kind.Video;
    const track = new MediaTrack(this, kind, src, made.track, made.stop);
    if (!this.manual) return void this.remotePublish(identity, src, { muted, track });
    this.remoteAnnounce(identity, src, { muted, held: track });
  }
}

export function makeRoom(options: RoomOptions): SdkRoom {
  if (new URLSearchParams(location.search).has('realSdk')) return new Room(options);
  return new MediaFakeRoom(options);
}
