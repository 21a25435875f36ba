import { create } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { OpSchema } from '../../generated/moravine/collab/v1/op_pb';
import { holdBoard } from '../canvas/use-board';
import { flush, useBoardTestClock } from '../engine/fake-clock';
import { FakeBoard, initPage } from '../engine/fake-board';
import { engineImageQueue } from '../student-image/queue-of';
import { workEngineOptions, WorkspaceController } from './controller';

useBoardTestClock();

async function work(pages = [initPage('w1', 0)], currentPageId = pages[0]!.id, closed = false) {
  const b = new FakeBoard({ initPages: pages, currentPageId, closed });
  const ctl = new WorkspaceController({ sync: b.sync, initial: b.init, viewerId: 'u-an' });
  await b.online(flush, { canWrite: true });
  await flush();
  return { b, ctl };
}

const assigned = (id: string, idx: number) => initPage(id, idx, { assigned: true, broadcastId: `bc-${id}`, title: id });

describe('the work for the whole lesson', () => {
  it('is one engine: a screen asking for the work board gets the controller’s', async () => {
    const { b, ctl } = await work();
    const again = holdBoard(workEngineOptions({ sync: b.sync, initial: b.init, viewerId: 'u-an' }));
    expect(again.engine).toBe(ctl.engine);
    again.release();
    ctl.dispose();
    expect(ctl.engine.isDisposed()).toBe(true);
  });

  it('tells its listeners of a new assignment from the teacher', async () => {
    const { b, ctl } = await work();
    const heard: string[] = [];
    const off = ctl.onAssigned((a) => heard.push(`${a.pageId}:${a.title}`));
    b.play(create(OpSchema, { opId: 'o1', pageId: 'w2', kind: { case: 'addPage', value: { pageId: 'w2', idx: 1, assigned: true, title: 'Bài 2', broadcastId: 'bc-2' } } }), 'u-gv');
    await flush();
    off();
    expect(heard).toEqual(['w2:Bài 2']);
    ctl.dispose();
  });

  it('queues the stroke under the pen when the lesson ends under it', async () => {
    const { b, ctl } = await work();
    expect(ctl.engine.beginStroke(10, 10)).toBe(true);
    ctl.engine.moveStroke(40, 40);
    ctl.dispose();
    expect(b.socket.ops().some((op) => op.kind.case === 'addObject')).toBe(true);
    expect(b.sync.getState().pending).toBeGreaterThan(0);
  });

  it.each<[string, ReturnType<typeof initPage>[], string, boolean, string]>([
    ['a late student lands on the newest assignment', [initPage('w1', 0), assigned('a1', 1), assigned('a2', 2)], 'w1', false, 'a2'],
    ['a student already past it stays', [assigned('a1', 0), initPage('w2', 1)], 'w2', false, 'w2'],
    ['nothing assigned: stays', [initPage('w1', 0), initPage('w2', 1)], 'w1', false, 'w1'],
    ['a closed board stays', [initPage('w1', 0), assigned('a1', 1)], 'w1', true, 'w1'],
  ])('first opening: %s', async (_n, pages, at, closed, want) => {
    const { ctl } = await work(pages, at, closed);
    ctl.openFirstTime();
    expect(ctl.engine.getState().viewPageId).toBe(want);
    ctl.dispose();
  });

  it('keeps the student’s page on later openings', async () => {
    const { ctl } = await work([initPage('w1', 0), assigned('a1', 1)]);
    ctl.openFirstTime();
    ctl.engine.goPage('w1');
    ctl.openFirstTime();
    expect(ctl.engine.getState().viewPageId).toBe('w1');
    ctl.dispose();
  });
});

describe('photos of the work', () => {
  it('keep the work unsaved while one waits, tell the room when that changes, and go with the engine', async () => {
    const b = new FakeBoard({ initPages: [initPage('w1', 0)], currentPageId: 'w1' });
    let answer!: (v: { assetId: string; url: string }) => void;
    const ctl = new WorkspaceController({ sync: b.sync, initial: b.init, viewerId: 'u-an', studentImages: { upload: () => new Promise((r) => (answer = r)) } });
    await b.online(flush, { canWrite: true });
    await flush();
    let told = 0;
    ctl.subscribeImages(() => told++);
    expect(ctl.imagesUploading()).toBe(false);
    engineImageQueue(ctl.engine).add({ file: new File([new Uint8Array(4)], 'anh.jpg', { type: 'image/jpeg' }), w: 4, h: 3 }, 'w1');
    expect([ctl.imagesUploading(), told > 0]).toEqual([true, true]);
    await flush();
    answer({ assetId: 'as-1', url: 'https://x/as-1' });
    await flush();
    expect(ctl.imagesUploading()).toBe(false);
    expect([...ctl.engine.page('w1')!.objects.values()].map((o) => o.props.assetId)).toEqual(['as-1']);
    ctl.dispose();
    expect(engineImageQueue(ctl.engine).pending()).toBe(0);
  });
});
