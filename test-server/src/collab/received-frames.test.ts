// What a connection sent, kept for inspection through the control API: the
// message's own bytes, read as protobuf JSON only when asked for.

import { EventEmitter } from 'node:events';
import { create, toBinary } from '@bufbuild/protobuf';
import { afterEach, describe, expect, it } from 'vitest';
import { ClientFrameSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';
import { createClock } from '../clock';
import { Faults } from '../faults';
import { loadSeed, World } from '../world';
import { CollabHub, receivedJson } from './hub';

class FakeSocket extends EventEmitter {
  binaryType = 'arraybuffer';
  readyState = 1;
  bufferedAmount = 0;
  send(): void {}
  close(): void {
    this.readyState = 2;
  }
  terminate(): void {
    this.readyState = 3;
  }
}

const hubs: CollabHub[] = [];
afterEach(() => {
  for (const h of hubs.splice(0)) h.dispose();
});

const hello = Buffer.from(toBinary(ClientFrameSchema, create(ClientFrameSchema, { kind: { case: 'hello', value: { protoVersion: 1, boardId: 'brd-lop-toan-12' } } })));

describe('frames kept for inspection', () => {
  it.each<[string, Buffer, boolean, unknown]>([
    ['a Hello', hello, true, { hello: { protoVersion: 1, boardId: 'brd-lop-toan-12' } }],
    ['bytes that are no frame', Buffer.from([0xff, 0xff, 0xff]), true, { undecodable: '////' }],
    ['a text message', Buffer.from('hi'), false, { undecodable: 'aGk=' }],
  ])('%s reads as it came, even after the socket reused its buffer', (_name, data, isBinary, json) => {
    const clock = createClock(() => 1_760_000_000_000);
    const world = new World(clock, loadSeed(), true);
    const hub = new CollabHub(() => world, clock, new Faults(), { heartbeatMs: 3_600_000 });
    hubs.push(hub);
    const ws = new FakeSocket();
    const c = hub.attach(ws as never, ['bearer.seed.an', 'moravine.collab.v1']);
    // ws hands over views into its read buffer: the next read may overwrite them.
    const read = Buffer.concat([Buffer.from([9]), data]);
    ws.emit('message', read.subarray(1), isBinary);
    read.fill(0);
    expect(c.received.map(receivedJson)).toEqual([{ at: 1_760_000_000_000, frame: json }]);
  });
});
