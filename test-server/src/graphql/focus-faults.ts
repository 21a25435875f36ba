// Focus in the test school: per-call answers for an operation (a scripted
// list, one step per call, used for the focus reports), the control routes
// that read what reached the server and turn a session's focus on or off
// the way the teacher's client would, with the realtime notice.
//
//   GET  /__test/focus            reports accepted, every report call in order, seats' capabilities
//   POST /__test/focus/steps      {steps, operation?, uid?}: the next calls answer these, in order
//   POST /__test/focus/session    {sessionId, focusOn?, captureBlock?, watermark?}

import type { ServerResponse } from 'node:http';
import type { Faults, FaultTarget } from '../faults';
import { HttpError, optStr, sendJson, sendText, str } from '../http-util';
import type { RtHub } from '../rt/hub';
import type { World } from '../world';
import type { GqlLogEntry } from './endpoint';
import { watermarkOf } from './class-settings';

export const REPORT_OPERATION = 'ClassroomReportFocusState';

/** One call's answer: `ok` runs the operation; the rest stand in for it. */
export const CALL_STEPS = [
  'ok',
  'drop', // the connection closes with no answer
  'http-500',
  'error', // a GraphQL error with no code
  'FORBIDDEN',
  'NOT_FOUND',
  'RATE_LIMITED',
  'UNAUTHENTICATED',
  'false', // the operation's field answers false
] as const;
export type CallStep = (typeof CALL_STEPS)[number];

export function callStepsOf(v: unknown): CallStep[] {
  if (!Array.isArray(v) || v.length === 0) throw new HttpError(400, `steps must be a list of ${CALL_STEPS.join(', ')}`);
  for (const s of v) if (!(CALL_STEPS as readonly unknown[]).includes(s)) throw new HttpError(400, `unknown step ${String(s)}`);
  return v as CallStep[];
}

/** The next scripted step for this call, used up; undefined when none is scripted. */
export function takeCallStep(faults: Faults, target: FaultTarget): CallStep | undefined {
  const f = faults.peek('gql-steps', target);
  if (!f?.steps?.length) return undefined;
  const step = f.steps.shift() as CallStep;
  if (f.steps.length === 0) faults.remove(f.id);
  return step;
}

const rootFieldOf = (query: string): string | null => /\{\s*([A-Za-z_]\w*)/.exec(query)?.[1] ?? null;

/**
 * Answers the call for a step other than `ok`; false when the operation
 * should run as usual. `entry.errorCode` notes what the call got.
 */
export function answerCallStep(step: CallStep, res: ServerResponse, entry: GqlLogEntry, query: string): boolean {
  switch (step) {
    case 'ok':
      return false;
    case 'drop':
      entry.errorCode = 'DROPPED';
      res.socket?.destroy();
      return true;
    case 'http-500':
      entry.errorCode = 'HTTP_500';
      sendText(res, 500, 'fault 500');
      return true;
    case 'error':
      entry.errorCode = 'NO_CODE';
      sendJson(res, 200, { data: null, errors: [{ message: 'something broke' }] });
      return true;
    case 'false': {
      const field = rootFieldOf(query);
      entry.errorCode = 'FALSE';
      sendJson(res, 200, { data: field ? { [field]: false } : null });
      return true;
    }
    default:
      entry.errorCode = step;
      sendJson(res, 200, { data: null, errors: [{ message: 'refused', extensions: { code: step } }] });
      return true;
  }
}

export interface FocusControlEnv {
  world: World;
  rt: RtHub;
  faults: Faults;
  log: readonly GqlLogEntry[];
}

export function handleFocusControl(env: FocusControlEnv, method: string, rest: string[], body: Record<string, unknown>, res: ServerResponse): void {
  const [what] = rest;
  if (method === 'GET' && what === undefined) {
    return sendJson(res, 200, {
      reports: env.world.focusReports,
      calls: env.log
        .filter((e) => e.operationName === REPORT_OPERATION)
        .map((e) => ({ at: e.at, input: e.variables.input ?? null, outcome: e.errorCode ?? 'OK' })),
      seats: env.world.participants.map((p) => ({ sessionId: p.sessionId, accountId: p.accountId, capabilities: p.capabilities })),
    });
  }
  if (method === 'POST' && what === 'steps') {
    const f = env.faults.add({
      kind: 'gql-steps',
      operation: optStr(body.operation, 'operation') ?? REPORT_OPERATION,
      uid: optStr(body.uid, 'uid'),
      steps: callStepsOf(body.steps),
    });
    return sendJson(res, 200, f);
  }
  if (method === 'POST' && what === 'session') {
    const id = str(body.sessionId, 'sessionId');
    const s = env.world.sessions.get(id);
    if (!s) throw new HttpError(404, `no session ${id}`);
    let focusChanged = false;
    let otherChanged = false;
    if (body.focusOn !== undefined) {
      if (typeof body.focusOn !== 'boolean') throw new HttpError(400, 'focusOn must be true or false');
      focusChanged = s.focusOn !== body.focusOn;
      s.focusOn = body.focusOn;
    }
    if (body.captureBlock !== undefined) {
      if (typeof body.captureBlock !== 'boolean') throw new HttpError(400, 'captureBlock must be true or false');
      otherChanged ||= s.captureBlock !== body.captureBlock;
      s.captureBlock = body.captureBlock;
    }
    if (body.watermark !== undefined) {
      s.watermark = watermarkOf(body.watermark);
      otherChanged = true;
    }
    // Notices carry no data: the class reads the session again.
    if (focusChanged) env.rt.notifySession(s.id, 'focus.changed', { parts: ['session'] });
    if (otherChanged) env.rt.notifySession(s.id, 'session.changed', { parts: ['session'] });
    return sendJson(res, 200, { sessionId: s.id, focusOn: s.focusOn, captureBlock: s.captureBlock, watermark: s.watermark ?? null });
  }
  throw new HttpError(404, `no focus control route ${method} ${rest.join('/')}`);
}
