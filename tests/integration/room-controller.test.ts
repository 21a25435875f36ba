// The in-class controller against the local test school server, over real
// GraphQL and a real realtime socket: a student in class while the teacher
// changes the microphone policy, raises and lowers hands, opens the class
// board and ends the session.

import { describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { BOARD_UI_LEVEL, CLASS_SESSION, RAISED_HANDS, REPORT_CLASS_VIEW, SESSION_ACTIVITIES, SESSION_BOARD } from '../../src/api';
import { RoomController, type RoomEvents } from '../../src/app/room-controller';
import type { RoomRead } from '../../src/app/room-dispatch';
import { createApolloClient } from '../../src/app/apollo';
import { transportFetch } from '../../src/lib/errors';
import { RtClient, type RtSocket } from '../../src/lib/rt';
import { seat, SESSION, SUBJECT } from '../../test-server/src/graphql/testing';
import type { SchoolServer } from '../../test-server/src/server';
import { control, sleep } from '../../test-server/src/testing/harness';
import { useTestServer } from '../../test-server/src/testing/use-server';

const AN = 'seed.an';
let server: SchoolServer;
const stops: (() => void)[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of stops.splice(0)) s();
});

async function until(what: string, ok: () => boolean | Promise<boolean>, ms = 5_000): Promise<void> {
  const end = Date.now() + ms;
  while (!(await ok())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

const room = (action: string, body: unknown = {}) => control(server, `room/${SESSION}/${action}`, body);
const counts = () => control<Record<string, number>>(server, 'graphql/counts');

async function student() {
  await seat(server, AN, 'dev-an');
  const client = createApolloClient({ uri: `${server.url}/edu/graphql`, fetch: transportFetch(), token: async () => AN, deviceKey: async () => 'dev-an' });
  const told: string[] = [];
  const last: { session?: { micPolicy: string; micPolicyVersion: number; status: string } | null; board?: { id: string } | null; hands?: string[] } = {};
  const reads: Record<RoomRead, () => Promise<unknown>> = {
    session: async () => (last.session = (await client.query({ query: CLASS_SESSION, variables: { id: SESSION }, fetchPolicy: 'network-only' })).data?.classSession ?? null),
    board: async () => (last.board = (await client.query({ query: SESSION_BOARD, variables: { id: SESSION }, fetchPolicy: 'network-only' })).data?.classSession?.board ?? null),
    hands: async () => (last.hands = (await client.query({ query: RAISED_HANDS, variables: { sessionId: SESSION }, fetchPolicy: 'network-only' })).data?.raisedHands.hands.map((h) => h.account.id)),
    level: () => client.query({ query: BOARD_UI_LEVEL, variables: { subjectId: SUBJECT }, fetchPolicy: 'network-only' }),
    activities: () => client.query({ query: SESSION_ACTIVITIES, variables: { id: SESSION }, fetchPolicy: 'network-only' }),
  };
  const controller = new RoomController({
    viewerId: () => 'u-an',
    reads,
    events: new Proxy({} as RoomEvents, { get: (_t, name: string) => () => void told.push(name) }),
    reportView: (id, view) => client.mutate({ mutation: REPORT_CLASS_VIEW, variables: { sessionId: id, view } }),
    endsLinkSession: () => false,
    activeTurnId: () => null,
  });
  const rt = new RtClient({
    url: `${server.url.replace('http', 'ws')}/edu/ws`,
    protocols: () => [`bearer.${AN}`, 'moravine.rt.v1'],
    onMessage: (m) => controller.dispatch(m),
    onStatus: () => {},
    onRevoked: () => {},
    socket: (url, protocols) => new WebSocket(url, protocols) as unknown as RtSocket,
  });
  stops.push(() => rt.stop(), () => controller.dispose());
  rt.watch(SESSION);
  rt.start();
  await until('the channel', () => rt.isOnline());
  await until('watching', async () => (await control<{ watching: string[]; closed: unknown }[]>(server, 'rt/connections')).some((c) => c.closed === null && c.watching.includes(SESSION)));
  return { controller, told, last };
}

describe('a student in class', () => {
  it('follows the teacher: microphone policy, hands, the class board and the end', async () => {
    await room('class-board', { open: false });
    const s = await student();
    await control(server, 'graphql/log', undefined, 'DELETE');
    s.controller.setState({ sessionId: SESSION, joined: true, inRoom: true, rejoining: false });
    s.controller.setView('board');
    await until('the entry reads', () => s.last.session !== undefined && s.last.board !== undefined && s.last.hands !== undefined);
    expect(s.last.board).toBeNull();
    expect(await counts()).toMatchObject({ ClassroomSession: 1, StudentSessionBoard: 1, ClassroomRaisedHands: 1, ClassroomBoardUiLevel: 1, StudentReportClassView: 1 });

    const version = s.last.session!.micPolicyVersion;
    await room('session', { fields: { micPolicy: 'LOCKED' }, notify: 'none' });
    await until('the policy read', () => s.last.session?.micPolicy === 'LOCKED');
    expect(s.last.session!.micPolicyVersion).toBe(version + 1);

    await control(server, 'graphql/log', undefined, 'DELETE');
    for (const id of ['u-binh', 'u-chi']) await room('hands', { accountId: id });
    await room('hands', { accountId: 'u-chi', up: false });
    await until('the hands read', () => s.last.hands?.join() === 'u-binh');
    await sleep(1_000);
    expect((await counts()).ClassroomRaisedHands).toBe(1);

    await room('class-board', { open: true });
    await until('the opened board', () => !!s.last.board);

    await room('end');
    await until('the end', () => s.told.includes('ended') && s.last.session?.status === 'ENDED');
    const views = await control<{ kind: string; fields: { view: string } }[]>(server, `room/${SESSION}/reports`);
    expect(views.filter((r) => r.kind === 'classView').map((r) => r.fields.view)).toEqual(['BOARD']);
  });
});
