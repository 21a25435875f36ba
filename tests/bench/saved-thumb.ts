// The saved-works card picture: a work page of 1,000 strokes rebuilt on
// this device from the test school server over real HTTP (127.0.0.1), as
// the card does before painting it. Two cases: the server's snapshot holds
// the page (one snapshot read and one empty ops read), and a page not
// snapshotted yet (every op read, 500 at a time, decoded and applied).
// The target is the whole card within 1 s.
// Run: npx tsx tests/bench/saved-thumb.ts

import { loadPageState, type CollabFetchers } from '@moravine/classroom-kit/board/watch';
import { startSchoolServer } from '../../test-server/src/server';
import { fillPage } from '../../test-server/src/testing/fill-page';
import { harness, printTable, timeAsync } from './measure';

const STROKES = 1_000;
const BOARD = 'brd-bai-an-11';
const PAGE = 'pw11-an-1';

const server = await startSchoolServer({ port: 0, testMode: true, log: () => {} });
try {
  fillPage(server, BOARD, PAGE, 'u-an', STROKES);
  // The application's board HTTP reads need the build's settings; the same requests, plainly.
  const get = async (path: string) => {
    const res = await fetch(`${server.url}/edu/collab/boards/${BOARD}${path}`, { headers: { Authorization: 'Bearer seed.an', 'X-Requested-With': 'moravine' } });
    if (!res.ok) throw new Error(`collab ${res.status}`);
    return new Uint8Array(await res.arrayBuffer());
  };
  const fetchers: CollabFetchers = {
    fetchOps: (_b, since, limit, pageId) => get(`/ops?since=${since}&limit=${limit}${pageId ? `&page=${encodeURIComponent(pageId)}` : ''}`),
    fetchSnapshot: (_b, pageId) => get(`/pages/${encodeURIComponent(pageId)}/snapshot`),
  };
  const rebuild = async () => {
    const page = await loadPageState(fetchers, BOARD, PAGE, 'dots');
    if (page.objects.size !== STROKES) throw new Error(`rebuilt ${page.objects.size} strokes`);
    return page;
  };
  const snapshot = await timeAsync(`${STROKES} strokes, from the snapshot`, rebuild, { warmups: 3, samples: 20 });
  server.faults.add({ kind: 'snapshot-unmade', path: '/snapshot' });
  const ops = await timeAsync(`${STROKES} strokes, every op read (2 rounds)`, rebuild, { warmups: 3, samples: 20 });
  console.log(harness());
  printTable('Saved-work page rebuilt over HTTP (target: the card within 1 s)', [snapshot, ops]);
  const worst = Math.max(snapshot.p90, ops.p90);
  console.log(`\nworst p90 ${worst.toFixed(1)} ms: ${worst < 1000 ? 'within' : 'OVER'} the 1 s budget (painting not included)`);
} finally {
  await server.close();
}
