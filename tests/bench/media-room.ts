// The room view recomputed on a media event for a class of 30 remote
// participants (target under 2 ms per event): every participant's view, the
// subscription plan re-applied, and the speaker-view step.
// Run: npx tsx tests/bench/media-room.ts

import { ConnectionQuality, Track } from 'livekit-client';
import { audiencePlan, DEFAULT_AUDIENCE } from '@moravine/classroom-kit/livekit/audience';
import { FakeRoom } from '@moravine/classroom-kit/livekit/room-fake';
import { participantsView } from '@moravine/classroom-kit/livekit/room-view';
import { nextStage, shownSpeaker, STAGE_START } from '@moravine/classroom-kit/logic/speaker';
import type { NetLevel } from '@moravine/classroom-kit/logic/device-check';
import { harness, printTable, time, type Timing } from './measure';

const REMOTES = 30;
const room = new FakeRoom(1, {}, []);
room.localParticipant.publish(Track.Source.Microphone);
room.localParticipant.publish(Track.Source.Camera);
const ids: string[] = [];
for (let i = 0; i < REMOTES; i++) {
  const id = i === 0 ? 'teacher' : `kid-${i}`;
  ids.push(id);
  const p = room.join(id, `Học sinh ${i}`);
  p.publish(Track.Source.Microphone, { muted: i % 3 === 0 });
  p.publish(Track.Source.Camera, { muted: i % 5 === 0 });
  p.connectionQuality = i % 4 === 0 ? ConnectionQuality.Unknown : ConnectionQuality.Good;
}
const heard = new Set(['kid-4', 'kid-8']);
const estimates = new Map<string, NetLevel>(ids.filter((_, i) => i % 4 === 0).map((id) => [id, 2]));
const ownIds = [...room.localParticipant.trackPublications.values()].map((p) => p.trackSid);
const camId = room.localParticipant.getTrackPublication(Track.Source.Camera)!.trackSid;
const locked = { ...DEFAULT_AUDIENCE, staff: new Set(['teacher']), peerCams: false };

let t = 0;
let stage = STAGE_START;
const rows: Timing[] = [
  time(`participants' views, ${REMOTES} remotes`, () => participantsView(room, { heard, estimates })),
  time(`one event: views, plan and stage step, ${REMOTES} remotes`, () => {
    const view = participantsView(room, { heard, estimates });
    const plan = audiencePlan(locked, ids, ownIds, camId);
    t += 250;
    const input = { speaking: view.remotes.filter((r) => r.speaking).map((r) => r.identity), present: ids, teacherId: 'teacher' };
    stage = nextStage(stage, input, t);
    return [plan, shownSpeaker(stage, input)];
  }),
];

console.log(harness());
printTable('the room view per media event', rows);
