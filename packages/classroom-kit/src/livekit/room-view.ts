// What the room screen draws of an SDK room: one view per participant. Pure
// over the room, so a redraw is one call; it is measured for a full class by
// tests/bench/media-room.ts.

import { Track } from 'livekit-client';
import { qualityLevel, type NetLevel } from '../logic/device-check';
import type { SdkParticipant, SdkRoom, SdkTrack } from './room-sdk';

export interface ParticipantView {
  readonly identity: string;
  readonly name: string;
  readonly isLocal: boolean;
  readonly micOn: boolean;
  readonly camOn: boolean;
  /** The camera track when published and not muted. */
  readonly videoTrack: SdkTrack | null;
  readonly quality: NetLevel | null;
  /** Microphone on, and the SDK says speaking or the participant is heard. */
  readonly speaking: boolean;
}

export interface OwnedTrack {
  readonly identity: string;
  readonly track: SdkTrack;
}

export interface ParticipantsView {
  readonly local: ParticipantView | null;
  readonly remotes: readonly ParticipantView[];
  readonly remoteAudioOf: readonly OwnedTrack[];
}

export interface ViewExtras {
  /** Heard speaking though the SDK never reported them. */
  readonly heard: ReadonlySet<string>;
  /** Receiver-side estimates for participants the SDK has not scored. */
  readonly estimates: ReadonlyMap<string, NetLevel>;
}

const NONE: ViewExtras = { heard: new Set(), estimates: new Map() };

export function participantView(p: SdkParticipant, isLocal: boolean, extras: ViewExtras = NONE): ParticipantView {
  let mic = false;
  let cam = false;
  let video: SdkTrack | null = null;
  for (const pub of p.trackPublications.values()) {
    if (pub.source === Track.Source.Microphone) mic = !pub.isMuted;
    else if (pub.source === Track.Source.Camera && !pub.isMuted) {
      cam = true;
      video = pub.track ?? null;
    }
  }
  return {
    identity: p.identity,
    name: p.name || p.identity,
    isLocal,
    micOn: mic,
    camOn: cam,
    videoTrack: video,
    quality: qualityLevel(p.connectionQuality) ?? extras.estimates.get(p.identity) ?? null,
    speaking: mic && (p.isSpeaking || extras.heard.has(p.identity)),
  };
}

export function participantsView(room: SdkRoom, extras: ViewExtras = NONE): ParticipantsView {
  const remotes: ParticipantView[] = [];
  const audio: OwnedTrack[] = [];
  for (const p of room.remoteParticipants.values()) {
    remotes.push(participantView(p, false, extras));
    const mic = p.getTrackPublication(Track.Source.Microphone);
    if (mic?.track) audio.push({ identity: p.identity, track: mic.track });
  }
  return { local: participantView(room.localParticipant, true, extras), remotes, remoteAudioOf: audio };
}
