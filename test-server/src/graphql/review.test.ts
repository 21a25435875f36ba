// A past lesson's review as the student reads it: the items of each tab,
// the signed address of one item with its expiry, and the refusals.

import { describe, expect, it } from 'vitest';
import { BOARD, MY_SESSION_RECORD, SESSION_REVIEW, SESSION_REVIEW_ITEMS, SESSION_REVIEW_URL } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { AN, gql, ok, SESSION } from './testing';

const PAST = 'ses-toan-11';
const CHI = 'seed.chi';
let server: SchoolServer;
useTestServer((s) => (server = s));

const items = async (kind: 'BOARD' | 'MATERIAL' | 'WORKSPACE' | 'GROUP_BOARD' | 'QUIZ') =>
  (await ok(server, SESSION_REVIEW_ITEMS, { sessionId: PAST, kind }, { token: AN })).sessionReviewItems;
const urlOf = (itemId: string, sessionId = PAST) => gql(server, SESSION_REVIEW_URL, { sessionId, itemId }, { token: AN });

describe('the review of a past lesson', () => {
  it('lists board pages, materials, own work and the quiz in the item grammar', async () => {
    expect((await items('BOARD')).items.map((i) => [i.id, i.defaultTitleSeq])).toEqual([['board:brd-lop-toan-11:pg11-1', 1]]);
    expect((await items('MATERIAL')).items.map((i) => [i.id, i.mime])).toEqual([
      ['material:brd-phieu-11', 'application/pdf'],
      [`material:rv-song-${PAST}`, 'audio/wav'],
      [`material:rv-shape-${PAST}`, 'image/svg+xml'],
    ]);
    expect((await items('WORKSPACE')).items.map((i) => i.id)).toEqual(['workspace:brd-bai-an-11:pw11-an-1', 'workspace:brd-bai-an-11:pw11-an-2']);
    const quiz = (await items('QUIZ')).quizRuns[0]!;
    expect(quiz.questions.map((q) => q.keyVisible)).toEqual([true, false]);
  });

  it('gives the record the quiz result the quiz tab shows, and none to a student who was not there', async () => {
    const record = async (token: string) => (await ok(server, MY_SESSION_RECORD, { sessionId: PAST }, { token })).mySessionRecord!;
    const runs = (await items('QUIZ')).quizRuns;
    const right = runs.flatMap((r) => r.questions).filter((q) => q.myCorrect).length;
    const an = await record(AN);
    expect([an.quizCorrect, an.quizTotal]).toEqual([right, runs.reduce((n, r) => n + r.itemCount, 0)]);
    expect(an.record.quizzes?.map((q) => [q.quizRunId, q.correctCount, q.answers.map((m) => m.correct)])).toEqual(
      runs.map((r) => [r.quizRunId, right, r.questions.map((q) => q.myCorrect)]),
    );
    // Chi never came in: no runs on the tab, no result in the record.
    const chi = await record(CHI);
    expect([chi.participated, chi.quizCorrect, chi.quizTotal, chi.record.quizzes]).toEqual([false, null, null, []]);
    expect((await ok(server, SESSION_REVIEW_ITEMS, { sessionId: PAST, kind: 'QUIZ' }, { token: CHI })).sessionReviewItems.quizRuns).toEqual([]);
  });

  it.each([
    ['board:brd-lop-toan-11:pg11-1', { code: 'BAD_REQUEST', reason: 'RECORD_NOT_READY' }],
    ['board:brd-lop-toan-12:pg-1', { code: 'NOT_FOUND' }],
    ['workspace:brd-bai-binh:pw-binh-1', { code: 'NOT_FOUND' }],
    ['board:a:b:c', { code: 'BAD_REQUEST', reason: 'INVALID_ITEM' }],
    ['material:nope', { code: 'NOT_FOUND' }],
  ])('refuses the address of %s with %j', async (itemId, extensions) => {
    const a = await urlOf(itemId);
    expect(a.errors?.[0]?.extensions).toMatchObject(extensions);
  });

  it('signs a file for the set life and refuses it once expired', async () => {
    const clock = (await control(server, 'clock', { frozen: true })) as { now: number };
    await control(server, `room/${PAST}/review`, { urlLifeSeconds: 100 });
    const a = await urlOf(`material:rv-song-${PAST}`);
    const { url, expiresAt } = a.data!.sessionReviewUrl;
    expect(Date.parse(expiresAt) - clock.now).toBe(100_000);
    const got = await fetch(url);
    expect([got.status, got.headers.get('content-type')]).toEqual([200, 'audio/wav']);
    await control(server, 'clock', { advanceMs: 100_000 });
    expect((await fetch(url)).status).toBe(403);
    expect((await fetch(url.replace(/sig=[^&]+/, 'sig=forged'))).status).toBe(403);
  });

  it('answers RECORD_NOT_READY while the record is assembled, and for a lesson still running', async () => {
    await control(server, `room/${PAST}/review`, { building: true });
    const head = await gql(server, MY_SESSION_RECORD, { sessionId: PAST }, { token: AN });
    const tab = await gql(server, SESSION_REVIEW_ITEMS, { sessionId: PAST, kind: 'BOARD' }, { token: AN });
    const live = await gql(server, SESSION_REVIEW_ITEMS, { sessionId: SESSION, kind: 'BOARD' }, { token: AN });
    expect([head, tab, live].map((x) => x.errors?.[0]?.extensions?.reason)).toEqual(['RECORD_NOT_READY', 'RECORD_NOT_READY', 'RECORD_NOT_READY']);
    await control(server, `room/${PAST}/review`, { building: false });
    expect((await ok(server, MY_SESSION_RECORD, { sessionId: PAST }, { token: AN })).mySessionRecord?.header.status).toBe('COMPLETED');
  });

  it('gives the class board with its ink for the legacy review', async () => {
    const r = (await ok(server, SESSION_REVIEW, { sessionId: PAST }, { token: AN })).sessionReview;
    expect(r.board?.id).toBe('brd-lop-toan-11');
    expect(r.board?.headSeq).toBeGreaterThan(0);
    expect(r.tabs.map((t) => [t.boardId, t.material?.kind, t.material?.fileName, t.sourcePageCount])).toEqual([['brd-phieu-11', 'PDF', 'Phiếu bài tập.pdf', 2]]);
  });

  it('serves the PDF material’s file pages as the backgrounds of its closed tab board', async () => {
    await items('MATERIAL');
    const tab = (await ok(server, BOARD, { id: 'brd-phieu-11' }, { token: AN })).board!;
    expect([tab.closedAt !== null, tab.canWrite]).toEqual([true, false]);
    expect(tab.pages.map((p) => [p.sourceIdx, p.backgroundUrl?.replace(/\?.*#/, '?…#')])).toEqual([
      [1, `${server.url}/edu/assets/brd-phieu-11-tep?…#pdf-page=1`],
      [2, `${server.url}/edu/assets/brd-phieu-11-tep?…#pdf-page=2`],
    ]);
    const file = await fetch(tab.pages[0]!.backgroundUrl!);
    expect([file.status, file.headers.get('content-type'), (await file.text()).slice(0, 5)]).toEqual([200, 'application/pdf', '%PDF-']);
  });
});
