// The modes the room puts a group board in. Locked (looked back at after the
// group ended, or on the class's stage): no stroke starts and nothing is
// sent, whatever the sync says meanwhile; unlocked, the board writes as the
// sync allows. Presented: the laser stays through later sync news that
// carries no stage.

import { describe, expect, it } from 'vitest';
import { FakeBoard } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';

useBoardTestClock();

const MEMBER = { viewer: { id: 'u-an', isTeacher: false }, engine: { group: true } };

async function member() {
  const b = new FakeBoard(MEMBER);
  b.engine.bind();
  await b.online(flush, { canWrite: true, groupId: 'g1' });
  await flush();
  return b;
}

function tryStroke(b: FakeBoard): boolean {
  const began = b.engine.beginStroke(10, 10);
  b.engine.moveStroke(40, 40);
  b.engine.endStroke();
  return began;
}

describe('a read-only group board', () => {
  const cases: { name: string; after(b: FakeBoard): void; writes: boolean }[] = [
    { name: 'locked', after: () => {}, writes: false },
    { name: 'locked, then the sync grants writing again', after: (b) => b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 5n }, canWrite: true } }), writes: false },
    { name: 'locked, then unlocked', after: (b) => b.engine.setReadOnly(false), writes: true },
    { name: 'locked, the sync revoking meanwhile, then unlocked', after: (b) => {
      b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 5n }, canWrite: false } });
      b.engine.setReadOnly(false);
    }, writes: false },
  ];
  it.each(cases)('$name', async ({ after, writes }) => {
    const b = await member();
    expect(b.engine.writable()).toBe(true);
    b.engine.setReadOnly(true);
    after(b);
    await flush();
    const before = b.socket.ops().length;
    const ink = b.engine.inkCount('p1');
    expect(tryStroke(b)).toBe(writes);
    await flush();
    expect(b.engine.getState().canWrite).toBe(writes);
    expect(b.engine.inkCount('p1')).toBe(writes ? ink + 1 : ink);
    expect(b.socket.ops().length > before).toBe(writes);
  });
});

describe('a presented group board', () => {
  it('keeps the laser when the sync later speaks without a stage, and loses it when the presenting ends', async () => {
    const b = await member();
    b.engine.setReadOnly(true);
    b.engine.setPresenting(true);
    // Off until pressed, even on a board that cannot be written.
    expect(b.engine.getState()).toMatchObject({ canLaser: true, tool: 'pen' });
    expect(b.engine.setTool('laser')).toBe(true);
    b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 5n }, canWrite: true } });
    await flush();
    expect(b.engine.getState().canLaser).toBe(true);
    b.engine.setPresenting(false);
    b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 6n }, canWrite: true } });
    await flush();
    expect(b.engine.getState()).toMatchObject({ canLaser: false, tool: 'pen' });
  });
});
