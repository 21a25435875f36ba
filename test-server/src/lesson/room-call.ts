// A room action of the control API called from inside the server, as a
// test would POST it: its JSON answer, or its refusal thrown as HttpError.

import type { ServerResponse } from 'node:http';
import { handleRoomControl, type RoomControlContext } from '../graphql/room-control';
import { HttpError } from '../http-util';

export function callRoomAction(c: RoomControlContext, sessionId: string, action: string, body: Record<string, unknown>): unknown {
  let status = 0;
  let text = '';
  const res = {
    writeHead(code: number) {
      status = code;
      return res;
    },
    setHeader() {},
    end(chunk?: string | Buffer) {
      text = chunk === undefined ? '' : String(chunk);
    },
  } as unknown as ServerResponse;
  handleRoomControl(c, 'POST', [sessionId, action], body, res);
  if (status !== 200) throw new HttpError(status || 500, text || `room action ${action} answered nothing`);
  return text ? JSON.parse(text) : null;
}
