// The hub's frames gathered over a turn of the event loop: each connection
// gets the same frames, byte for byte and in the same order, as when every
// frame is written at once, but in one write per turn. The sockets here are
// stand-ins that record each write and never read, so what a turn wrote and
// what a slow reader holds are plain to see.

import { EventEmitter } from 'node:events';
import { create, fromBinary, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { afterEach, describe, expect, it } from 'vitest';
import { ObjectType, OpSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { ClientFrameSchema, ServerFrameSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';
import { createClock } from '../clock';
import { Faults } from '../faults';
import { loadSeed, World } from '../world';
import { CollabHub, type HubSettings } from './hub';

const BOARD = 'brd-lop-toan-12';
const NOW = 1_760_000_000_000;

/** A server-side socket whose peer reads nothing: what it was given stays buffered. */
class HeldSocket extends EventEmitter {
  binaryType = 'arraybuffer';
  readyState = 1;
  bufferedAmount = 0;
  /** Each write to the stream: the frames it carried. */
  writes: Uint8Array[][] = [];
  /** Writes and the close, in the order they happened. */
  events: string[] = [];
  private corked = 0;
  private group: Uint8Array[] = [];

  readonly stream = {
    cork: () => {
      this.corked++;
    },
    uncork: () => {
      if (--this.corked === 0) this.write(this.group.splice(0));
    },
  };

  send(data: Uint8Array): void {
    this.bufferedAmount += data.byteLength;
    if (this.corked > 0) this.group.push(data);
    else this.write([data]);
  }

  close(code: number): void {
    this.events.push(`close ${code}`);
    this.readyState = 2;
  }

  terminate(): void {
    this.readyState = 3;
  }

  /** The peer went away. */
  lose(): void {
    this.readyState = 3;
    this.emit('close', 1006, Buffer.alloc(0));
  }

  frames(): string[] {
    return this.writes.flat().map(describeFrame);
  }

  private write(frames: Uint8Array[]): void {
    this.writes.push(frames.map((f) => f.slice()));
    this.events.push(`write ${frames.length}`);
  }
}

function describeFrame(bytes: Uint8Array): string {
  const k = fromBinary(ServerFrameSchema, bytes).kind;
  switch (k.case) {
    case 'ack':
      return `ack ${k.value.opId} ${k.value.seq}`;
    case 'opBroadcast':
      return `op ${k.value.seq} ${k.value.op?.opId}`;
    case 'close':
      return `close ${k.value.code}`;
    default:
      return k.case ?? 'unknown';
  }
}

const clientFrame = (kind: MessageInitShape<typeof ClientFrameSchema>['kind']) =>
  Buffer.from(toBinary(ClientFrameSchema, create(ClientFrameSchema, { kind })));

const stroke = (opId: string) =>
  clientFrame({
    case: 'op',
    value: create(OpSchema, {
      opId,
      pageId: 'pg-1',
      kind: { case: 'addObject', value: { object: { id: `s-${opId}`, type: ObjectType.STROKE, zKey: `z-${opId}`, props: { color: 'blue', size: 4, points: [10, 10, 5, 5] } } } },
    }),
  });

const hubs: CollabHub[] = [];
afterEach(() => {
  for (const h of hubs.splice(0)) h.dispose();
});

const turn = () => new Promise<void>((r) => setImmediate(r));

/** A class board with An and Bình writing and the teacher watching, all greeted and their HelloOk written. */
async function classroom(settings: Partial<HubSettings>) {
  const clock = createClock(() => NOW);
  const world = new World(clock, loadSeed(), true);
  const hub = new CollabHub(() => world, clock, new Faults(), { heartbeatMs: 3_600_000, ...settings });
  hubs.push(hub);
  const open = (token: string) => {
    const ws = new HeldSocket();
    hub.attach(ws as never, [`bearer.${token}`, 'moravine.collab.v1'], ws.stream);
    ws.emit('message', clientFrame({ case: 'hello', value: { protoVersion: 1, boardId: BOARD } }), true);
    return ws;
  };
  const people = { an: open('seed.an'), binh: open('seed.binh'), teacher: open('seed.gv-lan') };
  await turn();
  for (const ws of Object.values(people)) {
    ws.writes = [];
    ws.events = [];
    ws.bufferedAmount = 0;
  }
  return { hub, ...people };
}

type Room = Awaited<ReturnType<typeof classroom>>;
const who = ['an', 'binh', 'teacher'] as const;

/** Runs one turn's worth of events, then lets the turn end. */
async function inOneTurn(settings: Partial<HubSettings>, script: (r: Room) => void, before: (r: Room) => void = () => {}) {
  const room = await classroom(settings);
  before(room);
  script(room);
  await turn();
  return room;
}

describe('a turn of frames', () => {
  it.each<[string, (r: Room) => void, Record<(typeof who)[number], string[]>]>([
    [
      'several ops from several writers reach every receiver in sequence',
      (r) => {
        r.an.emit('message', stroke('a1'), true);
        r.binh.emit('message', stroke('b1'), true);
        r.an.emit('message', stroke('a2'), true);
      },
      {
        an: ['op 1 a1', 'ack a1 1', 'op 2 b1', 'op 3 a2', 'ack a2 3'],
        binh: ['op 1 a1', 'op 2 b1', 'ack b1 2', 'op 3 a2'],
        teacher: ['op 1 a1', 'op 2 b1', 'op 3 a2'],
      },
    ],
    [
      'an op sends its writer the broadcast and the ack together',
      (r) => r.an.emit('message', stroke('a1'), true),
      { an: ['op 1 a1', 'ack a1 1'], binh: ['op 1 a1'], teacher: ['op 1 a1'] },
    ],
    [
      'a connection the server closes gets what came before, then the Close frame, then the close',
      (r) => {
        r.an.emit('message', stroke('a1'), true);
        r.hub.closeWhere((c) => c.account?.id === 'u-binh', 4401, 'session revoked');
        r.an.emit('message', stroke('a2'), true);
      },
      {
        an: ['op 1 a1', 'ack a1 1', 'op 2 a2', 'ack a2 2'],
        binh: ['op 1 a1', 'close 4401'],
        teacher: ['op 1 a1', 'op 2 a2'],
      },
    ],
  ])('%s: the same frames as one write each, in one write per connection', async (_name, script, expected) => {
    const batched = await inOneTurn({}, script);
    const single = await inOneTurn({ batchSends: false }, script);
    for (const p of who) {
      expect(batched[p].frames(), p).toEqual(expected[p]);
      expect(batched[p].writes.flat(), p).toEqual(single[p].writes.flat());
      expect(single[p].writes, p).toHaveLength(expected[p].length);
      // One write for the turn, and a close only after it.
      const closes = single[p].events.filter((e) => e.startsWith('close'));
      expect(batched[p].events, p).toEqual([`write ${expected[p].length}`, ...closes]);
      if (closes.length > 0) expect(single[p].events.at(-1), p).toBe(closes[0]);
    }
  });

  it('forgets the frames of a connection that went away before the turn ended and writes the others', async () => {
    const r = await inOneTurn({}, (room) => {
      room.an.emit('message', stroke('a1'), true);
      room.binh.lose();
      room.an.emit('message', stroke('a2'), true);
    });
    expect(r.binh.writes).toEqual([]);
    expect(r.an.frames()).toEqual(['op 1 a1', 'ack a1 1', 'op 2 a2', 'ack a2 2']);
    expect(r.teacher.writes).toHaveLength(1);
  });

  it('counts what waits in the turn with what the socket holds, closing a backed-up reader at the same frame as writing at once would', async () => {
    // Bình's reader holds all but a little of the limit: the first op's frame still goes, the second finds it full.
    const settings = { sendQueueMax: 2000 };
    const fill = (r: Room) => {
      r.binh.bufferedAmount = 1950;
    };
    const script = (r: Room) => {
      r.an.emit('message', stroke('a1'), true);
      r.an.emit('message', stroke('a2'), true);
      r.an.emit('message', stroke('a3'), true);
    };
    const batched = await inOneTurn(settings, script, fill);
    const single = await inOneTurn({ ...settings, batchSends: false }, script, fill);
    expect(batched.binh.frames()).toEqual(['op 1 a1']);
    expect(batched.binh.events).toEqual(['write 1', 'close 1013']);
    expect(single.binh.frames()).toEqual(batched.binh.frames());
    expect(single.binh.events).toEqual(batched.binh.events);
    // The others are not held back by it.
    expect(batched.teacher.frames()).toEqual(['op 1 a1', 'op 2 a2', 'op 3 a3']);
    expect(batched.teacher.writes).toHaveLength(1);
  });
});
