// joinClassSession scripted per attempt for tests (POST /__test/room/join-script):
// each call of the matching account takes the next step. `ok` runs the real
// answer; `hang` never answers; `delay:<ms>` answers for real after that long;
// `error` fails as a server fault; an outcome name answers that outcome.
// Network drops and HTTP failures are the general faults (gql-steps `drop`).

import { HttpError } from '../http-util';
import type { World } from '../world';
import type { Root } from './common';

export const JOIN_OUTCOMES = ['NEEDS_LOBBY', 'OTHER_DEVICE_IN_ROOM', 'ROOM_LOCKED', 'REMOVED', 'ENDED', 'NOT_OPEN'] as const;

interface Script {
  uid?: string;
  steps: string[];
}

const scripts = new WeakMap<World, Script[]>();

function valid(step: unknown): step is string {
  if (typeof step !== 'string') return false;
  if (step === 'ok' || step === 'hang' || step === 'error') return true;
  if (/^delay:\d+$/.test(step)) return true;
  return (JOIN_OUTCOMES as readonly string[]).includes(step);
}

export function setJoinScript(world: World, steps: unknown, uid: string | undefined): { steps: number } {
  if (!Array.isArray(steps)) throw new HttpError(400, 'steps must be a list');
  for (const s of steps) if (!valid(s)) throw new HttpError(400, `unknown join step ${String(s)}: ok, hang, error, delay:<ms> or ${JOIN_OUTCOMES.join(', ')}`);
  const list = (scripts.get(world) ?? []).filter((x) => x.uid !== uid);
  if (steps.length > 0) list.push({ uid, steps: [...steps] });
  scripts.set(world, list);
  return { steps: steps.length };
}

function takeStep(world: World, uid: string | undefined): string | undefined {
  const list = scripts.get(world);
  const s = list?.find((x) => x.uid === uid) ?? list?.find((x) => x.uid === undefined);
  const step = s?.steps.shift();
  if (s && s.steps.length === 0) list!.splice(list!.indexOf(s), 1);
  return step;
}

const scripted = (outcome: string) => ({
  outcome,
  token: null,
  session: null,
  role: null,
  otherDeviceLabel: outcome === 'OTHER_DEVICE_IN_ROOM' ? 'Máy khác' : null,
  canSwitch: outcome === 'OTHER_DEVICE_IN_ROOM' ? true : null,
  opensAt: null,
  rejoinToken: null,
  roomKind: null,
  groupId: null,
});

export function withJoinScript(root: Root): Root {
  const real = root.joinClassSession;
  if (!real) return root;
  return {
    ...root,
    async joinClassSession(args, ctx) {
      const step = takeStep(ctx.world, ctx.auth?.account.id);
      if (step === undefined || step === 'ok') return real(args, ctx);
      if (step === 'hang') return new Promise(() => undefined);
      if (step === 'error') throw new Error('scripted server failure');
      if (step.startsWith('delay:')) {
        await new Promise((r) => setTimeout(r, Number(step.slice(6))));
        return real(args, ctx);
      }
      return scripted(step);
    },
  };
}
