import { describe, expect, it } from 'vitest';
import { ImageQueue } from '@moravine/classroom-kit/board/student-image';
import { photosOnClose } from './room-photos';

describe('closing the window while photos wait', () => {
  it('asks in the class language only while a photo is on its way', () => {
    const asked: string[] = [];
    const ask = photosOnClose(() => 'EN', (text) => (asked.push(text), false));
    expect(ask.waiting()).toBe(false);
    const q = new ImageQueue({ placeImage: () => true, isDisposed: () => false }, null, { timers: { setTimeout: () => 0, clearTimeout: () => {} }, now: () => 0, events: null, stash: null });
    q.add({ file: new File([new Uint8Array(1)], 'anh.jpg', { type: 'image/jpeg' }), w: 1, h: 1 }, 'p1');
    expect([ask.waiting(), ask.confirm()]).toEqual([true, false]);
    expect(asked[0]).toMatch(/^Leave class\? Your work is kept on this device/);
    q.dispose();
    expect(ask.waiting()).toBe(false);
  });
});
