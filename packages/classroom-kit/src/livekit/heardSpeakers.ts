// Who is heard speaking though the SDK has not said so. The media server only
// sends changes of its active-speaker list, so someone already talking when
// the student joined stays silent there until they pause. Until the SDK first
// reports a participant, their receiver's newest packet levels decide; from
// then on the SDK alone does.

import { RoomEvent, Track } from 'livekit-client';
import type { SdkRoom } from './room-sdk';

export const HEARD_LEVEL = 0.02;
export const HEARD_HOLD_MS = 1_200;
export const HEARD_SAMPLE_MS = 400;
export const HEARD_STATS_EVERY_MS = 2_000;
/** Statistics reads per round: building a report is expensive. */
export const HEARD_STATS_PER_ROUND = 4;
export const HEARD_STATS_HOLD_MS = 3_000;

interface StatsRead {
  at: number;
  /** The level of the last answered read, and the report's time of it. */
  level: number | null;
  stamp: number;
  used: number;
}

const hidden = () => typeof document !== 'undefined' && document.visibilityState === 'hidden';

function statsLevel(report: RTCStatsReport): { level: number | null; stamp: number } {
  let level: number | null = null;
  let stamp = 0;
  report.forEach((s: { type?: string; kind?: string; audioLevel?: number; timestamp?: number }) => {
    if (s.type === 'inbound-rtp' && (s.kind === undefined || s.kind === 'audio') && typeof s.audioLevel === 'number') {
      level = s.audioLevel;
      stamp = s.timestamp ?? 0;
    }
  });
  return { level, stamp };
}

export function watchHeardSpeakers(room: SdkRoom, onChange: (heard: ReadonlySet<string>) => void): () => void {
  const reported = new Set<string>();
  const until = new Map<string, number>();
  const lastPacket = new WeakMap<RTCRtpReceiver, number>();
  const reads = new WeakMap<RTCRtpReceiver, StatsRead>();
  let shown = new Set<string>();

  const onSpeakers = (speakers: Array<{ identity: string }>) => {
    for (const s of speakers) reported.add(s.identity);
  };
  room.on(RoomEvent.ActiveSpeakersChanged, onSpeakers as never);

  const round = () => {
    if (hidden()) return;
    const now = Date.now();
    let statsLeft = HEARD_STATS_PER_ROUND;
    for (const p of room.remoteParticipants.values()) {
      if (reported.has(p.identity)) continue;
      const mic = p.getTrackPublication(Track.Source.Microphone);
      const receiver = mic?.track?.receiver;
      if (!mic || mic.isMuted || !receiver) continue;
      let sources: RTCRtpSynchronizationSource[] = [];
      try {
        sources = receiver.getSynchronizationSources?.() ?? [];
      } catch {
        sources = [];
      }
      const newest = sources.reduce<RTCRtpSynchronizationSource | null>((a, s) => (!a || s.timestamp > a.timestamp ? s : a), null);
      if (newest && typeof newest.audioLevel === 'number') {
        if (newest.timestamp > (lastPacket.get(receiver) ?? Number.NEGATIVE_INFINITY)) {
          lastPacket.set(receiver, newest.timestamp);
          if (newest.audioLevel >= HEARD_LEVEL) until.set(p.identity, now + HEARD_HOLD_MS);
        }
        continue;
      }
      // No level on the packets: the receiver's statistics, read rarely; an
      // answer is used at the round after it came.
      const read = reads.get(receiver);
      if (read && read.level !== null && read.stamp > read.used) {
        read.used = read.stamp;
        if (read.level >= HEARD_LEVEL) until.set(p.identity, now + HEARD_STATS_HOLD_MS);
      }
      if (statsLeft > 0 && (!read || now - read.at >= HEARD_STATS_EVERY_MS)) {
        statsLeft--;
        const next: StatsRead = { at: now, level: read?.level ?? null, stamp: read?.stamp ?? 0, used: read?.used ?? 0 };
        reads.set(receiver, next);
        receiver
          .getStats()
          .then((report) => {
            const got = statsLevel(report);
            next.level = got.level;
            next.stamp = got.stamp || Date.now();
          })
          .catch(() => {});
      }
    }
    const heard = new Set<string>();
    for (const [id, t] of until) {
      if (t > now && !reported.has(id) && room.remoteParticipants.has(id)) heard.add(id);
      else if (t <= now) until.delete(id);
    }
    if (heard.size !== shown.size || [...heard].some((id) => !shown.has(id))) {
      shown = heard;
      onChange(heard);
    }
  };
  const timer = setInterval(round, HEARD_SAMPLE_MS);
  return () => {
    clearInterval(timer);
    room.off(RoomEvent.ActiveSpeakersChanged, onSpeakers as never);
  };
}
