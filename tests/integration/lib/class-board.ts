// A student's board engine over a real board sync against the local test
// school server, and a scripted teacher on the same class board, for the
// integration tests. Each file starts the server with `useClassBoard`.

import { WebSocket } from 'ws';
import { BoardEngine, type BoardNotice, type EngineOptions } from '@moravine/classroom-kit/board/engine';
import { initPage } from '@moravine/classroom-kit/board/engine/fake-board';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import { BoardSync, type SyncSocket } from '@moravine/classroom-kit/board/sync';
import { ScriptedTeacher } from '../../../test-server/src/collab/teacher-client';
import type { SchoolServer } from '../../../test-server/src/server';
import { sleep } from '../../../test-server/src/testing/harness';
import { useTestServer } from '../../../test-server/src/testing/use-server';

export const BOARD = 'brd-lop-toan-12';

export async function until(what: string, ok: () => boolean, ms = 10_000): Promise<void> {
  const end = Date.now() + ms;
  while (!ok()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

export function useClassBoard() {
  let server!: SchoolServer;
  const stops: (() => void)[] = [];
  useTestServer((s) => (server = s), { hub: { heartbeatMs: 1000 } }, () => {
    for (const s of stops.splice(0)) s();
  });

  function studentEngine(token = 'seed.an', uid = 'u-an', extra: Partial<EngineOptions> = {}) {
    const get = async (path: string) => {
      const res = await fetch(`${server.url}/edu/collab/boards/${BOARD}${path}`, {
        headers: { Authorization: `Bearer ${token}`, 'X-Requested-With': 'moravine' },
      });
      if (!res.ok) throw new Error(`collab ${res.status}`);
      return new Uint8Array(await res.arrayBuffer());
    };
    const perm = { writers: ['u-an', 'u-binh'], auto: false, stage: '', version: 0 };
    const sync = new BoardSync({
      boardId: BOARD,
      url: `${server.url.replace('http', 'ws')}/edu/collab`,
      protocols: () => [`bearer.${token}`, 'moravine.collab.v1'],
      fetchOps: (since, limit, page) => get(`/ops?since=${since}&limit=${limit}${page ? `&page=${encodeURIComponent(page)}` : ''}`),
      fetchSnapshot: (page) => get(`/pages/${encodeURIComponent(page)}/snapshot`),
      socket: (url, protocols) => new WebSocket(url, protocols) as unknown as SyncSocket,
      queue: new MemoryQueue(),
      initial: { perm, currentPageId: 'pg-1' },
    });
    const notices: BoardNotice[] = [];
    const engine = new BoardEngine({
      sync,
      viewer: { id: uid, isTeacher: false },
      initial: { id: BOARD, pages: [initPage('pg-1', 0), initPage('pg-2', 1)], currentPageId: 'pg-1', perm, closed: false },
      onNotice: (n) => notices.push(n),
      ...extra,
    });
    stops.push(() => {
      engine.dispose();
      sync.stop();
    });
    return { sync, engine, notices };
  }

  /** An's engine online with its first page loaded, and the teacher on the board. */
  async function openBoth(extra: Partial<EngineOptions> = {}) {
    const s = studentEngine('seed.an', 'u-an', extra);
    s.engine.bind();
    s.sync.start();
    const teacher = await ScriptedTeacher.open(server, 'seed.gv-lan', BOARD);
    stops.push(() => teacher.close());
    await until('the student online with pg-1 loaded', () => s.engine.getState().canWrite && s.engine.page('pg-1') !== null);
    return { ...s, teacher };
  }

  return { server: () => server, studentEngine, openBoth };
}
