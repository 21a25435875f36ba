// A room whose remote microphones play through fake receivers: the
// statistics the watchers read are set by the test.
import { Track } from 'livekit-client';
import { FakeRoom, FakeTrack } from './room-fake';

export class FakeReceiver {
  sources: Array<{ timestamp: number; audioLevel?: number }> = [];
  inbound: Array<{ packetsLost: number; packetsReceived: number; audioLevel?: number; timestamp?: number }> = [];
  statsReads = 0;
  getSynchronizationSources() {
    return this.sources;
  }
  async getStats() {
    this.statsReads++;
    return new Map(this.inbound.map((s, i) => [`in${i}`, { type: 'inbound-rtp', kind: 'audio', ...s }])) as unknown as RTCStatsReport;
  }
}

export function roomWith(ids: string[]) {
  const room = new FakeRoom(1, {}, []);
  const receivers = new Map<string, FakeReceiver>();
  for (const id of ids) {
    const rx = new FakeReceiver();
    receivers.set(id, rx);
    room.remotePublish(id, Track.Source.Microphone, {
      track: new FakeTrack(Track.Kind.Audio, Track.Source.Microphone, undefined, rx as unknown as RTCRtpReceiver),
    });
  }
  return { room, rx: (id: string) => receivers.get(id)! };
}
