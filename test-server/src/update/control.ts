// The update server's part of the control API: /__test/update.
//   GET    the scenario, the public key the client must be built with, the requests seen
//   POST   a new scenario (see UpdateServer.configure)
//   DELETE back to "no update"

import type { ServerResponse } from 'node:http';
import { HttpError, sendJson } from '../http-util';
import type { UpdateServer } from './update-server';

export function handleUpdateControl(update: UpdateServer, method: string, body: Record<string, unknown>, res: ServerResponse): void {
  if (method === 'POST') update.configure(body);
  else if (method === 'DELETE') update.reset();
  else if (method !== 'GET') throw new HttpError(405, 'GET, POST or DELETE');
  sendJson(res, 200, { scenario: update.scenario, pubkey: update.pubkey, requests: update.requests });
}
