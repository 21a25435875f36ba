// Answers of the current run not yet accepted by the server, in the order they
// were given; the latest answer of an item is the one kept, at the end.

import type { QuizAnswerView } from '../quiz-stars/types';

export interface QuizOutboxEntry {
  itemId: string;
  answer: QuizAnswerView;
}

export class QuizOutbox {
  private readonly m = new Map<string, QuizAnswerView>();

  queue(itemId: string, answer: QuizAnswerView): void {
    this.m.delete(itemId);
    this.m.set(itemId, answer);
  }

  /** Drops the item only when the stored answer is this very one: a newer answer queued meanwhile stays. */
  ack(itemId: string, answer: QuizAnswerView): void {
    if (this.m.get(itemId) === answer) this.m.delete(itemId);
  }

  has(itemId: string): boolean {
    return this.m.has(itemId);
  }

  list(): QuizOutboxEntry[] {
    return [...this.m].map(([itemId, answer]) => ({ itemId, answer }));
  }

  drain(): QuizOutboxEntry[] {
    const out = this.list();
    this.m.clear();
    return out;
  }

  get size(): number {
    return this.m.size;
  }
}
