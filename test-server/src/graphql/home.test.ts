// The home screen's reads: the day's lessons with their entry, saved works
// and a student's record of a lesson.

import { describe, expect, it } from 'vitest';
import { END_SESSION, MY_CARD_SUMMARY, MY_DAY, SAVED_WORKS } from '../../../src/api';
import type { SchoolServer } from '../server';
import { ok, seat, SESSION, TEACHER } from './testing';
import { useTestServer } from '../testing/use-server';
import { CollabClient } from '../testing/collab-client';
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';

const AN = 'seed.an';
let server: SchoolServer;

useTestServer((s) => (server = s));

const lessonOf = async (token: string) => (await ok(server, MY_DAY, {}, { token })).myDay.lessons.find((l) => l.entry.sessionId === SESSION);

describe('my day', () => {
  it('shows the lesson in progress open, and done once the teacher ends it', async () => {
    expect(await lessonOf(AN)).toMatchObject({
      subjectId: 'sub-toan-3a',
      subjectName: 'Toán',
      className: '3A',
      title: 'Phép nhân trong phạm vi 100',
      status: 'ONGOING',
      role: 'STUDENT',
      linkSlug: 'toan-3a',
      teacher: { fullName: 'Nguyễn Thị Lan', gender: 'FEMALE' },
      entry: { state: 'OPEN', opensAt: null },
      startTime: expect.stringMatching(/^\d\d:\d\d$/),
      date: expect.stringMatching(/^\d{4}-\d\d-\d\d$/),
    });
    expect((await lessonOf(TEACHER))?.role).toBe('MAIN_TEACHER');
    await ok(server, END_SESSION, { sessionId: SESSION }, { token: TEACHER });
    expect(await lessonOf(AN)).toMatchObject({ status: 'DONE', entry: { state: 'ENDED' } });
  });
});

describe('saved works and the lesson record', () => {
  it('lists the work of lessons that are over, newest first', async () => {
    const works = async () => (await ok(server, SAVED_WORKS, {}, { token: AN })).savedWorks;
    expect((await works()).map((w) => [w.workspaceId, w.pageCount, w.firstPageId])).toEqual([
      ['brd-bai-an-11', 2, 'pw11-an-1'],
      ['brd-bai-an-10', 3, 'pw10-an-1'],
      ['brd-bai-an-tv-6', 1, 'pw-tv6-an-1'],
    ]);
    await ok(server, END_SESSION, { sessionId: SESSION }, { token: TEACHER });
    expect((await works()).map((w) => w.workspaceId)).toEqual(['brd-bai-an', 'brd-bai-an-11', 'brd-bai-an-10', 'brd-bai-an-tv-6']);
  });

  it('names the devices that still hold unsent parts, until their ops are settled', async () => {
    const unsentOf = async (id: string) => (await ok(server, SAVED_WORKS, {}, { token: AN })).savedWorks.find((w) => w.workspaceId === id)!.pendingDeviceLabels;
    expect(await unsentOf('brd-bai-an-tv-6')).toEqual(['Máy tính ở nhà']);
    expect(await unsentOf('brd-bai-an-10')).toEqual([]);
    // The home computer comes online holding two ops of another work.
    const { client } = await CollabClient.greeted(server.url, server.world.issueToken('u-an', 'dev-an-nha'), 'brd-bai-an-10', { pendingOps: 2 });
    try {
      expect(await unsentOf('brd-bai-an-10')).toEqual(['Máy tính ở nhà']);
      const stroke = (id: string) => ({ pageId: 'pw10-an-1', kind: { case: 'addObject' as const, value: { object: { id, type: ObjectType.STROKE, zKey: id, props: { color: 'blue', size: 4, points: [0, 0, 10, 10] } } } } });
      client.op(stroke('a1'));
      await client.next('ack');
      expect(await unsentOf('brd-bai-an-10')).toEqual(['Máy tính ở nhà']);
      client.op(stroke('a2'));
      await client.next('ack');
      expect(await unsentOf('brd-bai-an-10')).toEqual([]);
    } finally {
      client.ws.close();
    }
  });

  it('says whether the student took part, and when the record is final', async () => {
    const card = async () => (await ok(server, MY_CARD_SUMMARY, { sessionId: SESSION }, { token: AN })).mySessionRecord;
    expect(await card()).toMatchObject({ header: { sessionId: SESSION, status: 'BUILDING' }, participated: false });
    await seat(server, AN, 'dev-an');
    await ok(server, END_SESSION, { sessionId: SESSION }, { token: TEACHER });
    expect(await card()).toMatchObject({ header: { status: 'COMPLETED' }, participated: true, starsTotal: 0 });
  });
});
