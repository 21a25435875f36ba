import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { FakeBoard } from '../engine/fake-board';
import { flush, useBoardTestClock } from '../engine/fake-clock';
import { ImageQueue, type ImageQueueEvent } from './queue';

useBoardTestClock();

const env = { timers: { setTimeout: () => 0, clearTimeout: () => {} }, now: () => 0, events: null, stash: null };
const photo = () => ({ file: new File([new Uint8Array(4)], 'anh.jpg', { type: 'image/jpeg' }), w: 400, h: 300 });

describe('a photo uploaded while its board still loads', () => {
  it('waits for the page and is placed on it, not lost', async () => {
    const b = new FakeBoard();
    const release = b.hold('p1');
    b.engine.bind();
    await b.online(flush, { canWrite: true });
    const q = new ImageQueue(b.engine, 'B', env);
    const seen: ImageQueueEvent['kind'][] = [];
    q.onEvent((e) => seen.push(e.kind));
    q.setBackend({ upload: async () => ({ assetId: 'as-1', url: 'https://x/as-1' }) });
    q.add(photo(), 'p1');
    await flush();
    expect([seen, q.pending()]).toEqual([[], 1]);
    release();
    await flush();
    expect(seen).toEqual(['placed']);
    expect([...b.engine.page('p1')!.objects.values()].filter((o) => o.type === ObjectType.IMAGE)).toHaveLength(1);
  });

  it('leaves the queue when the engine goes meanwhile', async () => {
    const b = new FakeBoard();
    b.hold('p1');
    b.engine.bind();
    await b.online(flush, { canWrite: true });
    const q = new ImageQueue(b.engine, null, env);
    const seen: ImageQueueEvent['kind'][] = [];
    q.onEvent((e) => seen.push(e.kind));
    q.setBackend({ upload: async () => ({ assetId: 'as-1', url: 'u' }) });
    q.add(photo(), 'p1');
    await flush();
    b.engine.dispose();
    await flush();
    // Without a durable store the photo is lost, and said so.
    expect([seen, q.pending()]).toEqual([['lost'], 0]);
  });
});
