import { describe, expect, it } from 'vitest';
import { QuizOutbox } from './outbox';
import type { QuizAnswerView } from '../quiz-stars/types';

const a = (text: string): QuizAnswerView => ({ choiceIds: [], tf: null, text });

describe('QuizOutbox', () => {
  it('keeps the latest answer of an item at the end of the order', () => {
    const o = new QuizOutbox();
    const [x1, y, x2] = [a('x1'), a('y'), a('x2')];
    o.queue('x', x1);
    o.queue('y', y);
    o.queue('x', x2);
    expect(o.list()).toEqual([{ itemId: 'y', answer: y }, { itemId: 'x', answer: x2 }]);
  });

  it.each([
    ['the answer sent is still the stored one', false, []],
    ['a newer answer was queued meanwhile', true, ['x']],
  ])('ack when %s', (_, newer, left) => {
    const o = new QuizOutbox();
    const sent = a('1');
    o.queue('x', sent);
    if (newer) o.queue('x', a('2'));
    o.ack('x', sent);
    expect(o.list().map((e) => e.itemId)).toEqual(left);
  });

  it('drain gives the entries in order and empties it', () => {
    const o = new QuizOutbox();
    o.queue('a', a('1'));
    o.queue('b', a('2'));
    expect(o.drain().map((e) => e.itemId)).toEqual(['a', 'b']);
    expect(o.size).toBe(0);
  });
});
