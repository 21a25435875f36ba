// The real client's system calls for an op put and an outbox rewrite, under
// strace: the temporary file is opened, written whole, flushed with fsync and
// closed, then renamed over the final name, and the folder is flushed after it.
// The unit tests check the same order through fakes, and a killed process
// keeps the page cache, so only this sees that the real flush happens.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { allowExit, startClient, waitFor } from '../lib/shell.mjs';

const STRACE = '/usr/bin/strace';
const CALLS = 'openat,write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync,close,rename,renameat,renameat2';
const WRITES = new Set(['write', 'pwrite64', 'writev', 'pwritev', 'pwritev2']);
const IDENTIFIER = 'vn.moravine.edu.student';

const ready = (client) => waitFor(() => client.evaluate('return document.readyState === "complete" && !!window.__WEFT_IPC__'));

// One call of a trace line: `name(args) = ret`. With -y, descriptors carry
// their path in angle brackets, results included.
const LINE = /^(\w+)\((.*)\)\s+=\s+(-?\d+)/;

function parseTrace(text) {
  const calls = [];
  for (const line of text.split('\n')) {
    const m = LINE.exec(line);
    if (!m) continue;
    const [, name, args, ret] = m;
    calls.push({
      name,
      fd: /^(\d+)</.test(args) ? Number(/^(\d+)/.exec(args)[1]) : null,
      fdPath: /^\d+<([^>]*)>/.exec(args)?.[1] ?? null,
      paths: [...args.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((p) => p[1]),
      ret: Number(ret),
      line,
    });
  }
  return calls;
}

// The calls of each traced thread (strace -ff writes one file per thread).
function threads(prefix) {
  const dir = dirname(prefix);
  return readdirSync(dir)
    .filter((f) => f.startsWith(`${prefix.slice(dir.length + 1)}.`))
    .map((f) => parseTrace(readFileSync(join(dir, f), 'utf8')));
}

// Checks the durable steps of writing `final` through `tmp` on the one
// thread that opened `tmp`, and answers the bytes written.
function durableWrite(allThreads, tmp, final) {
  const mine = allThreads.filter((calls) => calls.some((c) => c.name === 'openat' && c.paths[0] === tmp && c.ret >= 0));
  assert.equal(mine.length, 1, `one thread opens ${tmp}`);
  const calls = mine[0];
  const shown = () => calls.map((c) => c.line).filter((l) => l.includes(dirname(final))).join('\n');
  const opened = calls.findIndex((c) => c.name === 'openat' && c.paths[0] === tmp && c.ret >= 0);
  const fd = calls[opened].ret;
  const closed = calls.findIndex((c, i) => i > opened && c.name === 'close' && c.fd === fd);
  assert.ok(closed > opened, `the temporary file is closed\n${shown()}`);
  assert.equal(calls[closed].ret, 0, `close succeeds\n${shown()}`);
  const onFd = calls.slice(opened + 1, closed).filter((c) => c.fd === fd);

  const writes = onFd.filter((c) => WRITES.has(c.name));
  assert.ok(writes.length > 0, `the temporary file is written\n${shown()}`);
  for (const w of writes) assert.ok(w.ret >= 0, `a write fails unnoticed: ${w.line}`);
  const lastWrite = onFd.lastIndexOf(writes.at(-1));
  const synced = onFd.findIndex((c, i) => i > lastWrite && (c.name === 'fsync' || c.name === 'fdatasync'));
  assert.ok(synced >= 0, `fsync of the temporary file after its last write, before close\n${shown()}`);
  assert.equal(onFd[synced].ret, 0, onFd[synced].line);

  const renamed = calls.findIndex(
    (c, i) => i > closed && c.name.startsWith('rename') && c.paths[0] === tmp && c.paths[1] === final,
  );
  assert.ok(renamed > closed, `rename of the temporary file over ${final} after close\n${shown()}`);
  assert.equal(calls[renamed].ret, 0, calls[renamed].line);

  // The folder's descriptor may be one held open from before: what counts is
  // its flush after the rename.
  const folderSynced = calls.findIndex((c, i) => i > renamed && c.name === 'fsync' && c.fdPath === dirname(final));
  assert.ok(folderSynced > renamed, `fsync of the folder after the rename\n${shown()}`);
  assert.equal(calls[folderSynced].ret, 0, calls[folderSynced].line);

  return writes.reduce((n, w) => n + w.ret, 0);
}

describe('durable writes of the real client', () => {
  it('an op put and an outbox rewrite write, fsync, close, rename and fsync the folder', async (t) => {
    assert.ok(existsSync(STRACE), `${STRACE} is missing: install the packages of scripts/apt-packages.txt`);
    const traceDir = mkdtempSync(join(tmpdir(), 'durable-writes-'));
    t.after(() => rmSync(traceDir, { recursive: true, force: true }));
    const prefix = join(traceDir, 'trace');
    // -ff: a file per thread, so no call is split by another's; -y: paths of descriptors.
    const wrapper = [STRACE, '-ff', '-y', '-qq', '--seccomp-bpf', '-s', '0', '-e', `trace=${CALLS}`, '-e', 'signal=none', '-o', prefix];
    const client = await startClient(t, { wrapper });
    await ready(client);

    const opBytes = 40_000;
    const answers = await client.evaluate(`
      const ipc = window.__WEFT_IPC__;
      const op = new Uint8Array(${opBytes}).map((_, i) => i % 251);
      const put = await ipc.invoke('queue_put', op, { 'x-board': 'board-1', 'x-op': 'op-1', 'x-at': '7' });
      const id = await ipc.invoke('plugin:focus-lock|outbox_push',
        { report: { sessionId: 'session-1', state: 'LOCKED', event: null, reason: null, occurredAt: '2026-01-05T08:00:00Z' } }, {});
      return [put, id];`);
    assert.deepEqual(answers, [null, 1]);
    // The trace is whole only once every traced process has ended.
    await allowExit(client.exit(0));
    assert.deepEqual(await client.waitForExit(30_000), { code: 0, signal: null });

    const data = join(client.home, 'data', IDENTIFIER);
    const board = join(data, 'board-queue', 'board-1');
    const all = threads(prefix);
    assert.ok(all.length > 0, 'strace wrote no trace');

    const opWritten = durableWrite(all, join(board, 'op-1.tmp'), join(board, 'op-1.op'));
    assert.equal(opWritten, 8 + opBytes, 'every byte of the op file written');
    assert.equal(statSync(join(board, 'op-1.op')).size, 8 + opBytes);

    const outbox = join(data, 'focus-outbox.json');
    const outboxWritten = durableWrite(all, `${outbox}.tmp`, outbox);
    assert.equal(outboxWritten, statSync(outbox).size, 'every byte of the outbox written');
    assert.equal(JSON.parse(readFileSync(outbox, 'utf8')).items[0].report.state, 'LOCKED');
  });
});
