// The collab hub's own work per op, in process (not a test): 100 greeted
// connections on one class board with stand-in sockets that take every
// write and keep nothing, one stroke an event-loop turn from each student
// in turn. Per op: CPU of the main thread and of V8's workers (from /proc),
// and the bytes the hub allocated (V8's sampling heap profiler, counting
// what the collector has since freed). Each round runs every version in a
// fresh process, in turns; `--against` names another version's test server
// sources (a copy of test-server/src elsewhere in the tree) for ratios.
// Run: npx tsx tests/bench/hub-fan-out.ts [--against path/to/test-server/src] [--rounds 4] [--ops 3000]
//   (or node [V8 flags] --import tsx tests/bench/hub-fan-out.ts …)

import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { Session } from 'node:inspector/promises';
import { relative, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { create, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { ObjectType, OpSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { ClientFrameSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';
import { BOARD, classSeed, loadToken, ROOT } from '../load/school-process';
import { harness } from './measure';

const { values } = parseArgs({
  options: {
    against: { type: 'string' },
    rounds: { type: 'string', default: '4' },
    ops: { type: 'string', default: '3000' },
    child: { type: 'string' },
  },
});
const OPS = Number(values.ops);

interface Figures {
  mainUs: number;
  v8Us: number;
  bytes: number;
}

function threads(): { main: number; v8: number } {
  const t = { main: 0, v8: 0 };
  for (const id of readdirSync('/proc/self/task')) {
    try {
      const us = Number(readFileSync(`/proc/self/task/${id}/schedstat`, 'utf8').split(' ')[0]) / 1000;
      if (Number(id) === process.pid) t.main += us;
      else if (readFileSync(`/proc/self/task/${id}/comm`, 'utf8').startsWith('V8')) t.v8 += us;
    } catch {
      // a thread that ended meanwhile
    }
  }
  return t;
}

async function measure(src: string): Promise<Figures> {
  const { createClock } = await import(resolve(src, 'clock.ts'));
  const { Faults } = await import(resolve(src, 'faults.ts'));
  const { World } = await import(resolve(src, 'world.ts'));
  const { CollabHub } = await import(resolve(src, 'collab/hub.ts'));
  const { EventEmitter } = await import('node:events');
  class Socket extends EventEmitter {
    binaryType = 'nodebuffer';
    readyState = 1;
    bufferedAmount = 0;
    extensions = '';
    send() {}
    close() {}
    terminate() {}
  }
  const sink = { cork() {}, uncork() {}, write: () => true };
  const clock = createClock(() => Date.now());
  const world = new World(clock, classSeed(100).seed, true);
  const hub = new CollabHub(() => world, clock, new Faults(), { heartbeatMs: 3_600_000, opRate: 1e9 });
  const frame = (kind: MessageInitShape<typeof ClientFrameSchema>['kind']) => Buffer.from(toBinary(ClientFrameSchema, create(ClientFrameSchema, { kind })));
  const sockets = Array.from({ length: 100 }, (_, i) => {
    const ws = new Socket();
    hub.attach(ws as never, [`bearer.${loadToken(i)}`, 'moravine.collab.v1'], sink as never);
    ws.emit('message', frame({ case: 'hello', value: { protoVersion: 1, boardId: BOARD } }), true);
    return ws;
  });
  let n = 0;
  const write = async (count: number) => {
    for (let k = 0; k < count; k++, n++) {
      const i = n % sockets.length;
      const op = create(OpSchema, {
        opId: `${i}.${n}`,
        sentMs: BigInt(Date.now()),
        pageId: 'pg-1',
        kind: { case: 'addObject', value: { object: { id: `l${i}-${n}`, type: ObjectType.STROKE, zKey: `z${String(n).padStart(7, '0')}`, props: { points: [1, 2, 20, 8, 20, -8], color: 'blue', size: 2 } } } },
      });
      sockets[i]!.emit('message', frame({ case: 'op', value: op }), true);
      await new Promise<void>((r) => setImmediate(r));
    }
  };
  await write(OPS);
  const t0 = threads();
  await write(OPS);
  const t1 = threads();
  const session = new Session();
  session.connect();
  await session.post('HeapProfiler.startSampling', { samplingInterval: 256, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true });
  await write(OPS);
  const { profile } = await session.post('HeapProfiler.stopSampling');
  // The load's own frames are made here too: counted apart by the frame they were made in.
  let bytes = 0;
  const walk = (node: typeof profile.head, inHub: boolean): void => {
    const hubFrame = inHub || node.callFrame.url.includes('/collab/') || node.callFrame.url.includes('node:net');
    if (hubFrame) bytes += node.selfSize;
    for (const c of node.children) walk(c, hubFrame);
  };
  walk(profile.head, false);
  return { mainUs: (t1.main - t0.main) / OPS, v8Us: (t1.v8 - t0.v8) / OPS, bytes: bytes / OPS };
}

if (values.child) {
  process.stdout.write(JSON.stringify(await measure(values.child)));
  process.exit(0);
}

const versions = [resolve(ROOT, 'test-server/src'), ...(values.against ? [resolve(values.against)] : [])];
const results = versions.map(() => [] as Figures[]);
console.log(harness());
for (let r = 0; r < Number(values.rounds); r++) {
  for (let k = 0; k < versions.length; k++) {
    const v = (r + k) % versions.length;
    // The children run with this process's Node flags (tsx's among them): V8 flags apply to what is measured.
    const out = spawnSync(process.execPath, [...process.execArgv, import.meta.filename, '--child', versions[v]!, '--ops', String(OPS)], { cwd: ROOT, encoding: 'utf8' });
    if (out.status !== 0) throw new Error(`${versions[v]}: ${out.stderr}`);
    results[v]!.push(JSON.parse(out.stdout) as Figures);
  }
}
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const spread = (xs: number[], d = 0) => `${median(xs).toFixed(d)} (${Math.min(...xs).toFixed(d)}–${Math.max(...xs).toFixed(d)})`;
console.log(`\nthe hub with 100 receivers, ${OPS} ops after ${OPS} of warm-up, ${results[0]!.length} rounds, median (min–max)`);
console.log(`what | ${versions.map((v) => relative(ROOT, v)).join(' | ')}${versions.length > 1 ? ' | ratio' : ''}`);
const row = (what: string, pick: (f: Figures) => number) =>
  console.log(
    `${what} | ${results.map((fs) => spread(fs.map(pick))).join(' | ')}${versions.length > 1 ? ` | ${spread(results[0]!.map((f, i) => pick(f) / pick(results[1]![i]!)), 2)}` : ''}`,
  );
row('main thread µs per op', (f) => f.mainUs);
row("V8's workers µs per op", (f) => f.v8Us);
row('bytes allocated per op', (f) => f.bytes);
