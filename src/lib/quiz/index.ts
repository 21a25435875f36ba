// The quiz operations the room is given, over the school's GraphQL, and the
// score line of the end-of-lesson page.

import type { ApolloClient } from '@apollo/client';
import {
  ActivityError,
  type QuizAnswerView,
  type QuizRunDetailView,
  type QuizRunView,
  type StudentQuizBackend,
} from '@moravine/classroom-kit/room/quiz-stars/types';
import { quizAnswerEmpty } from '@moravine/classroom-kit/room/quiz-stars/rules';
import { QUIZ_RUN, SAVE_QUIZ_ANSWER, SUBMIT_QUIZ, type ClassroomQuizRunDetailFieldsFragment, type ClassroomQuizRunFieldsFragment } from '../../api';
import { errorReason } from '../errors';
import { quizLineOf, quizWorthRereading, type QuizLine } from '@moravine/classroom-kit/logic/notice-page';

type RunFields = ClassroomQuizRunFieldsFragment;
type DetailFields = ClassroomQuizRunDetailFieldsFragment;

const runs = (r: readonly { text?: string | null; math?: string | null }[]) => r.map((x) => ({ text: x.text ?? null, math: x.math ?? null }));

export function quizRunOf(r: RunFields): QuizRunView {
  const f = r.focusItem;
  return {
    id: r.id,
    quizTitle: r.quizTitle,
    itemCount: r.itemCount,
    state: r.state === 'ENDED' ? 'ENDED' : 'RUNNING',
    limitS: r.limitS,
    startedAt: r.startedAt,
    endsAt: r.endsAt ?? null,
    showAgg: r.showAgg,
    mySubmitted: r.mySubmitted,
    myAnswered: r.myAnswered,
    myAutoSubmitted: r.myAutoSubmitted,
    submitted: r.submitted,
    total: r.total,
    aggregatePct: [...r.aggregatePct],
    aggregateN: r.aggregateN,
    aggFocus: r.aggFocus ?? null,
    focusItem: f
      ? {
          position: f.position,
          correctChoiceIds: [...f.correctChoiceIds],
          correctTf: f.correctTf ?? null,
          shortAnswers: [...f.shortAnswers],
          choiceCounts: [...f.choiceCounts],
          tfCounts: [...f.tfCounts],
          shortCounts: f.shortCounts.map((c) => ({ text: c.text, count: c.count, correct: c.correct })),
          blank: f.blank,
        }
      : null,
  };
}

export function quizDetailOf(d: DetailFields): QuizRunDetailView {
  return {
    run: quizRunOf(d.run),
    items: d.items.map((it) => ({ id: it.id, position: it.position, kind: it.kind, prompt: runs(it.prompt), choices: it.choices.map((c) => ({ id: c.id, runs: runs(c.runs) })) })),
    mine: d.mine.map((m) => ({ itemId: m.itemId, answer: { choiceIds: [...m.answer.choiceIds], tf: m.answer.tf ?? null, text: m.answer.text ?? null }, correct: m.correct ?? null })),
    myCorrect: d.myCorrect ?? null,
  };
}

/** Only the fields that have a value; an empty answer sends none, which the server saves as blank. */
export function answerInputOf(a: QuizAnswerView): { choiceIds?: string[]; tf?: boolean; text?: string } {
  return {
    ...(a.choiceIds.length > 0 ? { choiceIds: [...a.choiceIds] } : {}),
    ...(a.tf === true || a.tf === false ? { tf: a.tf } : {}),
    ...(typeof a.text === 'string' && a.text !== '' ? { text: a.text } : {}),
  };
}

/** A refusal with a reason becomes an activity error; anything else is a network failure, passed on. */
function refusalOf(e: unknown): unknown {
  const r = errorReason(e);
  return r ? new ActivityError(r, e instanceof Error ? e.message : r) : e;
}

export function quizBackendFor(client: Pick<ApolloClient, 'query' | 'mutate'>): StudentQuizBackend {
  return {
    async quizRun(quizRunId) {
      try {
        const res = await client.query({ query: QUIZ_RUN, variables: { quizRunId }, fetchPolicy: 'network-only' });
        const d = res.data?.quizRun;
        return d ? quizDetailOf(d) : null;
      } catch (e) {
        throw refusalOf(e);
      }
    },
    async saveQuizAnswer(quizRunId, itemId, answer) {
      try {
        const res = await client.mutate({ mutation: SAVE_QUIZ_ANSWER, variables: { quizRunId, itemId, answer: answerInputOf(answer) } });
        return res.data?.saveQuizAnswer ?? 0;
      } catch (e) {
        throw refusalOf(e);
      }
    },
    async submitQuiz(quizRunId, last) {
      if (last.some((e) => quizAnswerEmpty(e.answer))) throw new Error('submitQuiz: empty');
      try {
        const res = await client.mutate({ mutation: SUBMIT_QUIZ, variables: { quizRunId, last: last.map((e) => ({ itemId: e.itemId, answer: answerInputOf(e.answer) })) } });
        const d = res.data?.submitQuiz;
        if (!d) throw new Error('submitQuiz: no answer');
        return quizDetailOf(d);
      } catch (e) {
        throw refusalOf(e);
      }
    },
  };
}

export type EndQuizStep = 'retry' | QuizLine | null;

/** The end-of-lesson page's quiz line: retry a running run not handed in while reads are left, else the score if handed in. */
export function endQuizStep(d: QuizRunDetailView, readsLeft: number): EndQuizStep {
  if (quizWorthRereading(d)) return readsLeft > 0 ? 'retry' : null;
  return quizLineOf(d);
}
