// Root resolvers of the GraphQL side over the in-memory model, one module
// per area. Every root field of the schema that no area answers fails with
// UNAVAILABLE, a server fault for the client, rather than a made-up answer.

import { schema } from '../../../src/api/schema';
import type { RtHub } from '../rt/hub';
import { authRoot } from './auth';
import { boardsRoot } from './boards';
import type { CollabPort, Ports, Root } from './common';
import { refusal } from './endpoint';
import { handsRoot } from './hands';
import { homeRoot } from './home';
import { mathRoot } from './math';
import { roomRoot } from './room';
import { activitiesRoot } from './activities';
import { quizEngineRoot } from './quiz-engine';
import { quickActivitiesRoot } from './quick-activities';
import { chatRoot } from './chat';
import { screenShareRoot } from './screen-share';
import { withJoinScript } from './join-script';
import { groupsRoot } from './groups/root';
import { reviewRoot } from './review';
import { reviewRecordsRoot } from './review-records';

export const NOT_SERVED = 'not served by the test school server';

function served(ports: Ports): Root {
  return withJoinScript({ ...authRoot(ports), ...homeRoot(), ...roomRoot(ports), ...handsRoot(ports), ...boardsRoot(ports), ...mathRoot(), ...activitiesRoot(ports.rt), ...quizEngineRoot(ports.rt), ...quickActivitiesRoot(ports.rt), ...chatRoot(ports), ...screenShareRoot(ports), ...groupsRoot(ports), ...reviewRoot(ports), ...reviewRecordsRoot() });
}

/** Root fields of the schema without an answer here, queries then mutations. */
export function unservedFields(): string[] {
  // The areas only build closures: nothing runs on these ports.
  const answered = served({ rt: undefined as never, collab: null });
  const fields = [schema.getQueryType(), schema.getMutationType()].flatMap((t) => (t ? Object.keys(t.getFields()) : []));
  return fields.filter((f) => !(f in answered));
}

/** Each named root field answers UNAVAILABLE. */
export function unavailableFor(root: Root, fields: readonly string[]): Root {
  for (const field of fields) {
    root[field] = () => {
      throw refusal('UNAVAILABLE', NOT_SERVED);
    };
  }
  return root;
}

export function createRoot(rt: RtHub, collab: CollabPort | null = null): Record<string, unknown> {
  return unavailableFor(served({ rt, collab }), unservedFields());
}
