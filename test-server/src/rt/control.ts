// The realtime hub's control routes under /__test/rt: emit any notice, close
// connections, silence, restart, bus health, revocation and inspection.

import { revokeSession } from '../graphql/common';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { HttpError, optNum, optStr, sendJson, str } from '../http-util';
import type { ServerContext } from '../server';
import type { RtConn, RtFields, RtTarget } from './hub';

function connView(c: RtConn, full: boolean) {
  return {
    id: c.id,
    account: c.account?.id ?? null,
    role: c.role,
    device: c.device,
    protocols: c.protocols,
    watching: [...c.watching],
    caps: [...c.caps],
    silent: c.silent,
    saidBye: c.saidBye,
    opened: c.opened,
    closed: c.closed,
    received: full ? c.received : c.received.length,
    sent: full ? c.sent : c.sent.length,
  };
}

function targetOf(body: Record<string, unknown>): RtTarget {
  const t: RtTarget = {
    session: optStr(body.session, 'session'),
    account: optStr(body.account, 'account'),
    token: optStr(body.token, 'token'),
    device: optStr(body.device, 'device'),
    conn: optNum(body.conn, 'conn'),
  };
  for (const k of Object.keys(t) as (keyof RtTarget)[]) if (t[k] === undefined) delete t[k];
  return t;
}

export async function handleRtControl(
  ctx: ServerContext,
  req: IncomingMessage,
  res: ServerResponse,
  method: string,
  rest: string[],
  body: Record<string, unknown>,
): Promise<void> {
  const rt = ctx.rt;
  const [what, id] = rest;
  if (method === 'POST') {
    switch (what) {
      case 'emit': {
        const m = body.message;
        if (typeof m !== 'object' || m === null || Array.isArray(m)) throw new HttpError(400, 'message must be an object');
        const { type, version, ...fields } = m as RtFields;
        if (typeof type !== 'string' || type === '') throw new HttpError(400, 'message.type must be text');
        if (version !== undefined && version !== null && typeof version !== 'number') throw new HttpError(400, 'message.version must be a number or null');
        const target = targetOf(body);
        if (Object.keys(target).length === 0) throw new HttpError(400, 'give session, account, token, device or conn');
        return sendJson(res, 200, rt.emit(target, type, fields, { version: version as number | null | undefined, anyAudience: body.anyAudience === true }));
      }
      case 'close': {
        const code = optNum(body.code, 'code');
        if (code === undefined || !Number.isInteger(code) || code < 1000 || code > 4999) throw new HttpError(400, 'code must be a close code');
        return sendJson(res, 200, { closed: rt.close(targetOf(body), code, optStr(body.reason, 'reason') ?? '') });
      }
      case 'silent': {
        if (typeof body.on !== 'boolean') throw new HttpError(400, 'on must be true or false');
        return sendJson(res, 200, { connections: rt.setSilent(body.on, targetOf(body)) });
      }
      case 'restart':
        return sendJson(res, 200, { closed: rt.restart(optNum(body.code, 'code') ?? 1012, optStr(body.reason, 'reason') ?? 'restart') });
      case 'bus':
        if (typeof body.ok !== 'boolean') throw new HttpError(400, 'ok must be true or false');
        rt.setBus(body.ok);
        return sendJson(res, 200, { ok: rt.busOk });
      case 'revoke': {
        const token = str(body.token, 'token');
        if (!ctx.world.tokens.has(token)) throw new HttpError(404, 'no such token');
        revokeSession({ rt, collab: ctx.hub }, ctx.world, token, optStr(body.reason, 'reason') ?? null);
        return sendJson(res, 200, { ok: true });
      }
    }
  }
  if (method === 'GET') {
    if (what === 'bus') return sendJson(res, 200, { ok: rt.busOk });
    if (what === 'connections') {
      const q = new URL(req.url ?? '/', 'http://x').searchParams;
      const list = rt
        .connections()
        .filter(
          (c) =>
            (!q.get('account') || c.account?.id === q.get('account')) &&
            (!q.get('session') || c.watching.has(q.get('session')!)) &&
            (q.get('open') !== '1' || c.closed === null),
        );
      if (id !== undefined) {
        const c = list.find((x) => x.id === Number(id));
        if (!c) throw new HttpError(404, `no realtime connection ${id}`);
        return sendJson(res, 200, connView(c, true));
      }
      return sendJson(res, 200, list.map((c) => connView(c, q.get('frames') === '1')));
    }
  }
  throw new HttpError(404, `no control route ${method} /__test/rt/${rest.join('/')}`);
}
