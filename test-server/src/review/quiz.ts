// The quiz a finished demo lesson ran, as every student who took part
// answered it. One source for the quiz tab's runs and for the records'
// quiz results, so a summary line and the tab always tell the same story.

import type { ClassSession, World } from '../world';

export interface PastQuizQuestion {
  itemNo: number;
  type: 'SINGLE' | 'MULTI' | 'TRUE_FALSE' | 'SHORT';
  prompt: string;
  imageRef: string | null;
  options: { index: number; text: string; chosenCount: number | null; isCorrect: boolean }[];
  answeredStudents: number | null;
  correctStudents: number | null;
  myChoice: number[] | null;
  myText: string | null;
  myCorrect: boolean | null;
  keyVisible: boolean;
  trueAnswer: string | null;
}

export interface PastQuizRun {
  quizRunId: string;
  quizTitle: string;
  itemCount: number;
  submitted: number;
  total: number;
  revealedInSession: boolean;
  quizDeleted: boolean;
  questions: PastQuizQuestion[];
  students: null;
}

const option = (index: number, text: string, isCorrect: boolean) => ({ index, text, chosenCount: null, isCorrect });

function demoRun(sessionId: string): PastQuizRun {
  const questions: PastQuizQuestion[] = [
    { prompt: 'Tam giác có mấy cạnh?', options: [option(0, '3', true), option(1, '4', false)], myChoice: [0], myCorrect: true, keyVisible: true },
    { prompt: 'Diện tích hình vuông cạnh $a$ là?', options: [option(0, '$a^2$', true), option(1, '$4a$', false)], myChoice: [1], myCorrect: false, keyVisible: false },
  ].map((q, i) => ({ itemNo: i + 1, type: 'SINGLE', imageRef: null, answeredStudents: null, correctStudents: null, myText: null, trueAnswer: null, ...q }));
  return { quizRunId: `rv-quiz-${sessionId}`, quizTitle: 'Ôn tập hình học', itemCount: questions.length, submitted: 18, total: 20, revealedInSession: true, quizDeleted: false, questions, students: null };
}

/** The runs a student answered in a lesson: none before it ends, none for one who never came in. */
export function pastQuizRunsOf(world: World, session: ClassSession, studentId: string): PastQuizRun[] {
  if (session.status !== 'ENDED') return [];
  const tookPart = world.participants.some((p) => p.sessionId === session.id && p.accountId === studentId);
  return tookPart ? [demoRun(session.id)] : [];
}

const answered = (q: PastQuizQuestion) => (q.myChoice?.length ?? 0) > 0 || !!q.myText?.trim();

/** The runs as a student's record lists them: per run the count right and a mark per question. */
export function recordQuizzesOf(runs: readonly PastQuizRun[]) {
  return runs.map((r) => ({
    quizRunId: r.quizRunId,
    quizTitle: r.quizTitle,
    itemCount: r.itemCount,
    correctCount: r.questions.filter((q) => q.myCorrect === true).length,
    answers: r.questions.map((q) => ({ itemNo: q.itemNo, answered: answered(q), correct: q.myCorrect === true })),
  }));
}

/** The record's quiz figures over all runs; none when the student has no result. */
export function quizTallyOf(quizzes: ReturnType<typeof recordQuizzesOf>): { quizCorrect: number | null; quizTotal: number | null } {
  if (quizzes.length === 0) return { quizCorrect: null, quizTotal: null };
  return { quizCorrect: quizzes.reduce((n, q) => n + q.correctCount, 0), quizTotal: quizzes.reduce((n, q) => n + q.itemCount, 0) };
}
