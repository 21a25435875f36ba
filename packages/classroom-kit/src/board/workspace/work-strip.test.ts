import { describe, expect, it } from 'vitest';
import { workStripOf, workWritable } from './work-strip';

describe('what the own work lets the student do with its pages', () => {
  it.each([
    [{ closed: false, canWrite: true, queueFull: false }, true],
    [{ closed: true, canWrite: true, queueFull: false }, false],
    [{ closed: false, canWrite: false, queueFull: false }, false],
    [{ closed: false, canWrite: true, queueFull: true }, false],
  ])('%j writable: %s', (facts, want) => {
    expect(workWritable(facts)).toBe(want);
  });

  const own = (id: string, more = {}) => ({ id, deleted: false, ...more });
  it.each([
    ['two own pages', [own('a'), own('b')], true, { canAdd: true, canDelete: true, deletable: [true, true] }],
    ['an assigned page', [own('a'), own('b', { assigned: true })], true, { canAdd: true, canDelete: true, deletable: [true, false] }],
    ['a page from an assignment without the flag', [own('a'), own('b', { broadcastId: 'x' })], true, { canAdd: true, canDelete: true, deletable: [true, false] }],
    ['one live page left beside a deleted one', [own('a'), own('b', { deleted: true })], true, { canAdd: true, canDelete: false, deletable: [true] }],
    ['not writable', [own('a'), own('b')], false, { canAdd: false, canDelete: false, deletable: [true, true] }],
  ])('%s', (_, pages, writable, want) => {
    const s = workStripOf(pages, writable);
    expect({ canAdd: s.canAdd, canDelete: s.canDelete, deletable: s.pages.map((p) => p.deletable) }).toEqual(want);
  });

  it('a background not known reads as dots', () => {
    expect(workStripOf([own('a'), own('b', { background: 'grid' })], true).pages.map((p) => p.background)).toEqual(['dots', 'grid']);
  });
});
