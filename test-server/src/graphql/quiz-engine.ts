// In-class quiz runs of the test school, as the backend keeps them: the
// teacher starts a run of some questions, students save answers one by one and
// hand in, the teacher ends the run (collecting unsubmitted work) or the time
// limit runs out (closed lazily on the first read after the grace), and the
// teacher may show the class's results question by question.

import type { ClassSession, World } from '../world';
import { randomId } from '../world';
import { HttpError, optNum, optStr } from '../http-util';
import type { RtHub } from '../rt/hub';
import { inClass, iso, studentOnly, type Root } from './common';
import { refusal, type GqlContext } from './endpoint';

export type QuizKind = 'SINGLE' | 'MULTI' | 'TRUE_FALSE' | 'SHORT';
interface Run_ {
  text: string | null;
  math: string | null;
}
export interface QuizItemDef {
  kind: QuizKind;
  prompt: Run_[];
  choices?: { runs: Run_[]; correct?: boolean }[];
  correctTf?: boolean;
  shortAnswers?: string[];
}

interface Answer {
  choiceIds: string[];
  tf: boolean | null;
  text: string | null;
}

interface Item {
  id: string;
  position: number;
  kind: QuizKind;
  prompt: Run_[];
  choices: { id: string; runs: Run_[] }[];
  correctChoiceIds: string[];
  correctTf: boolean | null;
  shortAnswers: string[];
}

export interface EngineRun {
  id: string;
  sessionId: string;
  title: string;
  itemCount: number;
  items: Item[];
  state: 'RUNNING' | 'ENDED';
  limitS: number;
  startedAt: number;
  endsAt: number | null;
  showAgg: boolean;
  aggFocus: number | null;
  /** Per student, item id → saved answer (blank questions are absent). */
  answers: Map<string, Map<string, Answer>>;
  /** Per student who handed in or whose work was collected. */
  handedIn: Map<string, { auto: boolean }>;
}

export const QUIZ_LIMITS_S = [0, 300, 600] as const;
export const QUIZ_SHORT_MAX = 200;
/** Saves are still taken this long after `endsAt`; the run closes on the first read after it. */
export const QUIZ_GRACE_MS = 5_000;
export const QUIZ_AGG_PCT_NONE = 255;
const SHORT_COUNTS_MAX = 8;

const t = (text: string): Run_ => ({ text, math: null });
const m = (math: string): Run_ => ({ text: null, math });

/** The school's sample quiz: one question of each kind, some with formulas. */
export const SAMPLE_QUIZ: { title: string; items: QuizItemDef[] } = {
  title: 'Phân số',
  items: [
    { kind: 'SINGLE', prompt: [t('Phân số nào bằng '), m('\\frac{1}{2}'), t('?')], choices: [{ runs: [m('\\frac{2}{4}')], correct: true }, { runs: [m('\\frac{2}{3}')] }, { runs: [m('\\frac{3}{4}')] }] },
    { kind: 'MULTI', prompt: [t('Chọn các số lớn hơn 1')], choices: [{ runs: [m('\\frac{3}{2}')], correct: true }, { runs: [t('0,5')] }, { runs: [t('2')], correct: true }, { runs: [m('\\frac{1}{3}')] }] },
    { kind: 'TRUE_FALSE', prompt: [m('\\frac{1}{3} + \\frac{1}{3} = \\frac{2}{3}')], correctTf: true },
    { kind: 'SHORT', prompt: [t('Viết một nửa dưới dạng phân số')], shortAnswers: ['1/2', '\\frac{1}{2}'] },
  ],
};

const runs = new WeakMap<World, Map<string, EngineRun>>();

function runsOf(world: World): Map<string, EngineRun> {
  let r = runs.get(world);
  if (!r) runs.set(world, (r = new Map()));
  return r;
}

/** The session's latest run. */
export function sessionRun(world: World, sessionId: string): EngineRun | null {
  let last: EngineRun | null = null;
  for (const r of runsOf(world).values()) if (r.sessionId === sessionId) last = r;
  return last;
}

const norm = (s: string): string => s.normalize('NFC').replace(/\s+/g, '').toLowerCase();

function graded(it: Item, a: Answer | undefined): boolean {
  if (!a) return false;
  switch (it.kind) {
    case 'SINGLE':
    case 'MULTI':
      return a.choiceIds.length === it.correctChoiceIds.length && a.choiceIds.every((c) => it.correctChoiceIds.includes(c));
    case 'TRUE_FALSE':
      return a.tf !== null && a.tf === it.correctTf;
    case 'SHORT':
      return a.text !== null && it.shortAnswers.some((s) => norm(s) === norm(a.text!));
  }
}

const isBlank = (a: Answer) => a.choiceIds.length === 0 && a.tf === null && (a.text === null || a.text.trim() === '');

/** Ends the run, collecting the work of every student who answered and did not hand in. */
function endRun(r: EngineRun, rt: RtHub | undefined): void {
  if (r.state === 'ENDED') return;
  r.state = 'ENDED';
  for (const [student, a] of r.answers) if (!r.handedIn.has(student) && a.size > 0) r.handedIn.set(student, { auto: true });
  rt?.notifySession(r.sessionId, 'activity.quiz.changed', { quiz_run_id: r.id, state: 'ENDED' });
}

/** The server closes a timed-out run only when it is next looked at after the grace. */
function settle(r: EngineRun, now: number, rt: RtHub | undefined): void {
  if (r.state === 'RUNNING' && r.endsAt !== null && now > r.endsAt + QUIZ_GRACE_MS) endRun(r, rt);
}

function pctOf(r: EngineRun, it: Item): number {
  const handed = [...r.handedIn.keys()];
  if (handed.length === 0) return QUIZ_AGG_PCT_NONE;
  const right = handed.filter((s) => graded(it, r.answers.get(s)?.get(it.id))).length;
  return Math.round((right * 100) / handed.length);
}

function focusOf(r: EngineRun) {
  if (!r.showAgg || r.aggFocus === null) return null;
  const it = r.items[r.aggFocus];
  if (!it) return null;
  const handed = [...r.handedIn.keys()].map((s) => r.answers.get(s)?.get(it.id));
  const short = new Map<string, { text: string; count: number; correct: boolean }>();
  for (const a of handed) {
    if (it.kind !== 'SHORT' || !a?.text) continue;
    const k = norm(a.text);
    const e = short.get(k) ?? { text: a.text, count: 0, correct: graded(it, a) };
    e.count += 1;
    short.set(k, e);
  }
  return {
    position: it.position,
    correctChoiceIds: it.correctChoiceIds,
    correctTf: it.correctTf,
    shortAnswers: it.shortAnswers,
    choiceCounts: it.choices.map((c) => handed.filter((a) => a?.choiceIds.includes(c.id)).length),
    tfCounts: it.kind === 'TRUE_FALSE' ? [handed.filter((a) => a?.tf === true).length, handed.filter((a) => a?.tf === false).length] : [],
    shortCounts: [...short.values()].sort((a, b) => b.count - a.count).slice(0, SHORT_COUNTS_MAX),
    blank: handed.filter((a) => !a).length,
  };
}

export function engineRunView(world: World, r: EngineRun, viewerId: string) {
  const mine = r.answers.get(viewerId);
  const handed = r.handedIn.get(viewerId);
  return {
    id: r.id,
    quizTitle: r.title,
    itemCount: r.itemCount,
    state: r.state,
    limitS: r.limitS,
    startedAt: iso(r.startedAt),
    endsAt: r.endsAt === null ? null : iso(r.endsAt),
    showAgg: r.showAgg,
    mySubmitted: !!handed,
    myAnswered: mine?.size ?? 0,
    myAutoSubmitted: !!handed?.auto,
    submitted: r.handedIn.size,
    total: world.studentsOf(r.sessionId).size,
    aggregatePct: r.showAgg || r.state === 'ENDED' ? r.items.map((it) => pctOf(r, it)) : [],
    aggregateN: r.handedIn.size,
    aggFocus: r.showAgg ? r.aggFocus : null,
    focusItem: focusOf(r),
  };
}

/** The run with its items (never with right answers) and the viewer's own work, marked once handed in. */
function detailOf(world: World, r: EngineRun, viewerId: string) {
  const mine = r.answers.get(viewerId) ?? new Map<string, Answer>();
  const marked = r.handedIn.has(viewerId);
  return {
    run: engineRunView(world, r, viewerId),
    items: r.items.map((it) => ({ id: it.id, position: it.position, kind: it.kind, prompt: it.prompt, choices: it.choices })),
    mine: [...mine].map(([itemId, answer]) => ({ itemId, answer, correct: marked ? graded(r.items.find((i) => i.id === itemId)!, answer) : null })),
    myCorrect: marked ? r.items.filter((it) => graded(it, mine.get(it.id))).length : null,
  };
}

/** A save's answer checked against its question; refusals carry the reason the backend gives. */
function answerOf(it: Item, raw: unknown): Answer {
  const bad = (why: string) => refusal('BAD_REQUEST', why, { reason: 'QUIZ_BAD_ANSWER' });
  const o = (raw ?? {}) as { choiceIds?: unknown; tf?: unknown; text?: unknown };
  const choiceIds = o.choiceIds === undefined || o.choiceIds === null ? [] : o.choiceIds;
  if (!Array.isArray(choiceIds) || !choiceIds.every((c) => typeof c === 'string')) throw bad('choiceIds must be ids');
  const tf = o.tf === undefined || o.tf === null ? null : o.tf;
  if (tf !== null && typeof tf !== 'boolean') throw bad('tf must be true or false');
  const text = o.text === undefined || o.text === null ? null : o.text;
  if (text !== null && typeof text !== 'string') throw bad('text must be a string');
  const a: Answer = { choiceIds: choiceIds as string[], tf, text };
  if (isBlank(a)) return { choiceIds: [], tf: null, text: null };
  const choice = it.kind === 'SINGLE' || it.kind === 'MULTI';
  if ((choice && (a.tf !== null || a.text)) || (it.kind === 'TRUE_FALSE' && (a.choiceIds.length || a.text)) || (it.kind === 'SHORT' && (a.choiceIds.length || a.tf !== null)))
    throw bad(`not an answer to a ${it.kind} question`);
  if (choice) {
    if (new Set(a.choiceIds).size !== a.choiceIds.length) throw bad('a choice is given twice');
    if (!a.choiceIds.every((c) => it.choices.some((x) => x.id === c))) throw refusal('BAD_REQUEST', 'no such choice', { reason: 'QUIZ_NO_CHOICE' });
    if (it.kind === 'SINGLE' && a.choiceIds.length > 1) throw bad('one choice only');
  }
  if (it.kind === 'SHORT' && [...a.text!].length > QUIZ_SHORT_MAX) throw refusal('BAD_REQUEST', `at most ${QUIZ_SHORT_MAX} characters`, { reason: 'QUIZ_TEXT_TOO_LONG' });
  return a;
}

function findRun(ctx: GqlContext, quizRunId: unknown): EngineRun | null {
  return runsOf(ctx.world).get(String(quizRunId)) ?? null;
}

/** A student of the run's class, in the room, with the run open for work. */
function workable(ctx: GqlContext, quizRunId: unknown, now: number, rt: RtHub) {
  const r = findRun(ctx, quizRunId);
  if (!r) throw refusal('NOT_FOUND', 'Không có bài quiz này', { reason: 'QUIZ_GONE' });
  const c = inClass(ctx, r.sessionId);
  studentOnly(c);
  if (!ctx.world.inRoom(r.sessionId, c.viewer.id)) throw refusal('FORBIDDEN', 'Bạn chưa vào lớp', { reason: 'NOT_IN_ROOM' });
  settle(r, now, rt);
  if (r.state !== 'RUNNING') throw refusal('BAD_REQUEST', 'Quiz đã kết thúc', { reason: 'QUIZ_NOT_RUNNING' });
  if (r.handedIn.has(c.viewer.id)) throw refusal('BAD_REQUEST', 'Bạn đã nộp bài', { reason: 'QUIZ_SUBMITTED' });
  return { r, viewerId: c.viewer.id };
}

function save(r: EngineRun, student: string, itemId: unknown, raw: unknown): void {
  const it = r.items.find((i) => i.id === String(itemId));
  if (!it) throw refusal('BAD_REQUEST', 'Không có câu này', { reason: 'QUIZ_NO_ITEM' });
  const a = answerOf(it, raw);
  let mine = r.answers.get(student);
  if (!mine) r.answers.set(student, (mine = new Map()));
  // An empty answer clears the question: it counts as blank.
  if (isBlank(a)) mine.delete(it.id);
  else mine.set(it.id, a);
}

export function quizEngineRoot(rt: RtHub): Root {
  return {
    saveQuizAnswer({ quizRunId, itemId, answer }, ctx: GqlContext) {
      const { r, viewerId } = workable(ctx, quizRunId, ctx.now, rt);
      save(r, viewerId, itemId, answer);
      return r.answers.get(viewerId)?.size ?? 0;
    },
    submitQuiz({ quizRunId, last }, ctx: GqlContext) {
      const { r, viewerId } = workable(ctx, quizRunId, ctx.now, rt);
      const list = Array.isArray(last) ? (last as { itemId: unknown; answer: unknown }[]) : [];
      // Checked whole before anything is kept.
      for (const e of list) {
        const it = r.items.find((i) => i.id === String(e.itemId));
        if (!it) throw refusal('BAD_REQUEST', 'Không có câu này', { reason: 'QUIZ_NO_ITEM' });
        answerOf(it, e.answer);
      }
      for (const e of list) save(r, viewerId, e.itemId, e.answer);
      r.handedIn.set(viewerId, { auto: false });
      rt.notifySession(r.sessionId, 'activity.quiz.progress', { quiz_run_id: r.id, submitted: r.handedIn.size, total: ctx.world.studentsOf(r.sessionId).size });
      return detailOf(ctx.world, r, viewerId);
    },
  };
}

/** The run as the `quizRun` query answers it, or undefined when the engine has no such run. */
export function engineQuizRun(ctx: GqlContext, quizRunId: unknown, rt?: RtHub) {
  const r = findRun(ctx, quizRunId);
  if (!r) return undefined;
  const c = inClass(ctx, r.sessionId);
  settle(r, ctx.now, rt);
  return detailOf(ctx.world, r, c.viewer.id);
}

/** The session's run in the activities read (settled first), or undefined when it has none. */
export function engineActivityRun(world: World, s: ClassSession, viewerId: string, now: number, rt?: RtHub) {
  const r = sessionRun(world, s.id);
  if (!r) return undefined;
  settle(r, now, rt);
  return engineRunView(world, r, viewerId);
}

function itemsOf(defs: QuizItemDef[], runId: string): Item[] {
  return defs.map((d, i) => {
    const choices = (d.choices ?? []).map((c, j) => ({ id: `${runId}-i${i + 1}-c${j + 1}`, runs: c.runs, correct: !!c.correct }));
    return {
      id: `${runId}-i${i + 1}`,
      position: i,
      kind: d.kind,
      prompt: d.prompt,
      choices: choices.map(({ id, runs: r }) => ({ id, runs: r })),
      correctChoiceIds: choices.filter((c) => c.correct).map((c) => c.id),
      correctTf: d.kind === 'TRUE_FALSE' ? !!d.correctTf : null,
      shortAnswers: d.kind === 'SHORT' ? (d.shortAnswers ?? []) : [],
    };
  });
}

const KINDS: readonly QuizKind[] = ['SINGLE', 'MULTI', 'TRUE_FALSE', 'SHORT'];

function itemDefsOf(v: unknown): QuizItemDef[] {
  if (v === undefined) return SAMPLE_QUIZ.items;
  if (!Array.isArray(v) || v.length === 0 || v.length > 255) throw new HttpError(400, 'items must be 1 to 255 questions', 'BAD_REQUEST', 'BAD_ITEMS');
  return v.map((d: QuizItemDef) => {
    if (!d || !KINDS.includes(d.kind) || !Array.isArray(d.prompt)) throw new HttpError(400, `a question needs a kind of ${KINDS.join(', ')} and prompt runs`, 'BAD_REQUEST', 'BAD_ITEMS');
    return d;
  });
}

const conflict = (message: string, reason: string) => new HttpError(409, message, 'BAD_REQUEST', reason);

/**
 * POST /__test/room/<session>/quiz-run {action: start|end|show|answer|submit|state, …}: the teacher's
 * run (start {title?, items?, count?, limitS?}, end, show {show?, focus?}) and a classmate's work
 * as their device would send it (answer {accountId, itemIndex, answer}, submit {accountId}).
 */
export function controlQuizRun(world: World, s: ClassSession, body: Record<string, unknown>, now: number, rt: RtHub): unknown {
  const what = optStr(body.action, 'action') ?? 'start';
  let r = sessionRun(world, s.id);
  if (r) settle(r, now, rt);
  const teacherView = (x: EngineRun) => ({ quizRunId: x.id, state: x.state, submitted: x.handedIn.size, answered: Object.fromEntries([...x.answers].map(([k, v]) => [k, v.size])), aggregatePct: x.items.map((it) => pctOf(x, it)), showAgg: x.showAgg, aggFocus: x.aggFocus });
  switch (what) {
    case 'start': {
      if (s.status === 'ENDED') throw conflict('the session has ended', 'SESSION_ENDED');
      if (r && r.state === 'RUNNING') throw conflict('a quiz is already running', 'QUIZ_RUNNING');
      const limitS = optNum(body.limitS, 'limitS') ?? 0;
      if (!(QUIZ_LIMITS_S as readonly number[]).includes(limitS)) throw new HttpError(400, 'limitS must be 0, 300 or 600', 'BAD_REQUEST', 'BAD_LIMIT');
      const defs = itemDefsOf(body.items);
      const count = optNum(body.count, 'count') ?? defs.length;
      if (!Number.isInteger(count) || count < 1 || count > defs.length) throw new HttpError(400, `count must be 1 to ${defs.length}`, 'BAD_REQUEST', 'BAD_COUNT');
      const id = `qr-${randomId(8)}`;
      r = {
        id, sessionId: s.id, title: optStr(body.title, 'title') ?? SAMPLE_QUIZ.title, itemCount: defs.length, items: itemsOf(defs.slice(0, count), id),
        state: 'RUNNING', limitS, startedAt: now, endsAt: limitS ? now + limitS * 1000 : null, showAgg: false, aggFocus: null, answers: new Map(), handedIn: new Map(),
      };
      runsOf(world).set(id, r);
      rt.notifySession(s.id, 'activity.quiz.changed', { quiz_run_id: id, state: 'RUNNING' });
      return teacherView(r);
    }
    case 'end':
      if (!r) throw conflict('there is no quiz', 'NO_QUIZ');
      if (r.state !== 'RUNNING') throw conflict('the quiz is not running', 'QUIZ_NOT_RUNNING');
      endRun(r, rt);
      return teacherView(r);
    case 'show': {
      if (!r) throw conflict('there is no quiz', 'NO_QUIZ');
      const show = body.show !== false;
      const focus = body.focus === undefined || body.focus === null ? null : optNum(body.focus, 'focus')!;
      if (focus !== null && (!Number.isInteger(focus) || focus < 0 || focus >= r.items.length)) throw new HttpError(400, `focus must be 0 to ${r.items.length - 1} or null`, 'BAD_REQUEST', 'BAD_FOCUS');
      r.showAgg = show;
      r.aggFocus = show ? focus : null;
      rt.notifySession(s.id, 'activity.quiz.changed', { quiz_run_id: r.id, state: r.state, show_agg: r.showAgg, agg_focus: r.aggFocus });
      return teacherView(r);
    }
    case 'answer':
    case 'submit': {
      if (!r || r.state !== 'RUNNING') throw conflict('no quiz is running', 'QUIZ_NOT_RUNNING');
      const student = optStr(body.accountId, 'accountId') ?? '';
      if (!world.studentsOf(s.id).has(student)) throw new HttpError(400, `${student} is not a student of the class`, 'BAD_REQUEST', 'NOT_A_STUDENT');
      if (r.handedIn.has(student)) throw conflict(`${student} has handed in`, 'QUIZ_SUBMITTED');
      if (what === 'answer') {
        const at = optNum(body.itemIndex, 'itemIndex') ?? 0;
        const it = r.items[at];
        if (!it) throw new HttpError(400, 'no such question', 'BAD_REQUEST', 'QUIZ_NO_ITEM');
        try {
          save(r, student, it.id, body.answer);
        } catch (e) {
          throw new HttpError(400, (e as Error).message, 'BAD_REQUEST', String((e as { extensions?: { reason?: unknown } }).extensions?.reason ?? 'QUIZ_BAD_ANSWER'));
        }
      } else {
        r.handedIn.set(student, { auto: false });
      }
      return teacherView(r);
    }
    case 'state':
      if (!r) throw conflict('there is no quiz', 'NO_QUIZ');
      return teacherView(r);
    default:
      throw new HttpError(400, 'action must be start, end, show, answer, submit or state', 'BAD_REQUEST', 'BAD_ACTION');
  }
}

/** Choice ids of the run's question, for tests and the demo teacher. */
export function choiceIdsOf(world: World, quizRunId: string, position: number): string[] {
  return runsOf(world).get(quizRunId)?.items[position]?.choices.map((c) => c.id) ?? [];
}
