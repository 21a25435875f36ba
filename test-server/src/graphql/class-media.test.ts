// A teacher's playback of a media tab through the control API, what the
// class board's connections hear, the tab read that carries it, what is
// refused; and the stand-ins a lesson's media reach instead of the outside.

import { describe, expect, it } from 'vitest';
import type { SchoolServer } from '../server';
import { CollabClient } from '../testing/collab-client';
import { control, testServer } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { SESSION } from './testing';

const AN = 'seed.an';
const CLASS_BOARD = 'brd-lop-toan-12';
const TAB = 'brd-tai-lieu-1';
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const room = <T = Record<string, unknown>>(action: string, body: unknown = {}) => control<T>(server, `room/${SESSION}/${action}`, body);

async function refused(path: string, body: unknown): Promise<{ status: number; body: Record<string, unknown> }> {
  const res = await fetch(`${server.url}/__test/${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  return { status: res.status, body: (await res.json()) as Record<string, unknown> };
}

describe('the class playback of a media tab', () => {
  it('is the teacher’s SetPlayback op on the class board, stamped by the server', async () => {
    await control(server, `materials/${TAB}`, { kind: 'YOUTUBE', sourceUrl: 'https://youtu.be/stand-in-01' });
    const { client } = await CollabClient.greeted(server.url, AN, CLASS_BOARD);
    sockets.push(client);
    const got = await room<{ seq: number; atMs: number }>('playback', { tab: TAB, state: 'PLAYING', positionMs: 30_000 });
    const op = (await client.next('opBroadcast')).op!;
    expect(op.kind).toMatchObject({ case: 'setPlayback', value: { boardId: TAB, positionMs: 30_000n } });
    expect(got.atMs).toBeGreaterThan(0);
  });

  it.each([
    ['a tab that holds a file, not media', { tab: TAB, state: 'PLAYING' }, { kind: 'PDF' }, 409, 'FAILED_PRECONDITION'],
    ['a tab the class board does not have', { tab: 'brd-nope', state: 'PLAYING' }, { kind: 'AUDIO' }, 404, 'NOT_FOUND'],
    ['a state there is not', { tab: TAB, state: 'REWIND' }, { kind: 'AUDIO' }, 400, 'BAD_REQUEST'],
    ['a negative position', { tab: TAB, state: 'PAUSED', positionMs: -1 }, { kind: 'AUDIO' }, 400, 'BAD_REQUEST'],
    ['a student as the actor', { tab: TAB, state: 'PAUSED', as: 'u-an' }, { kind: 'AUDIO' }, 403, 'FORBIDDEN'],
  ])('refuses %s', async (_, body, material, status, code) => {
    await control(server, `materials/${TAB}`, material);
    expect(await refused(`room/${SESSION}/playback`, body)).toMatchObject({ status, body: { code } });
  });
});

describe('the stand-ins', () => {
  it('serve the video player script, the web pages and an audio file behind an expiring signed address', async () => {
    const script = await fetch(`${server.url}/__test/stand-ins/video-api.js`);
    expect(script.headers.get('content-type')).toMatch(/javascript/);
    expect(await script.text()).toContain('onYouTubeIframeAPIReady');
    const page = await (await fetch(`${server.url}/__test/stand-ins/page.html`)).text();
    expect(page).toContain('href="page-2.html"');
    const { url } = await control<{ url: string }>(server, 'stand-ins/audio', { id: 'bai-hat', seconds: 2 });
    const audio = await fetch(url);
    expect(audio.status).toBe(200);
    const bytes = Buffer.from(await audio.arrayBuffer());
    expect(bytes.subarray(0, 4).toString()).toBe('RIFF');
    expect(bytes.length).toBe(44 + 2 * 8_000 * 2);
    const forged = new URL(url);
    forged.searchParams.set('exp', String(Number(forged.searchParams.get('exp')) + 60_000));
    expect((await fetch(forged)).status).not.toBe(200);
  });
});

describe('the demo teacher', () => {
  it('plays a song on a media tab once, at the second material step of the lesson', async () => {
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 0, lessonEveryMs: 30_000 } });
    try {
      await control(demo, 'reset', { now: Date.UTC(2026, 11, 21, 3), frozen: true });
      const shown: string[] = [];
      demo.demoTeacher!.tick();
      for (let i = 0; i < 9; i++) {
        await control(demo, 'clock', { advanceMs: 30_000 });
        demo.demoTeacher!.tick();
        shown.push(demo.world.boards.get(CLASS_BOARD)!.stage?.boardId ?? '');
      }
      const song = `${CLASS_BOARD}-bai-hat`;
      expect(shown).toEqual(['', TAB, '', '', song, '', '', TAB, '']);
      expect(demo.world.materials.get(song)).toMatchObject({ kind: 'AUDIO', status: 'READY' });
      expect(demo.world.boards.get(CLASS_BOARD)!.playbacks.get(song)).toMatchObject({ positionMs: 0 });
    } finally {
      await demo.close();
    }
  });
});
