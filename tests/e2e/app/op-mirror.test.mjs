// Board ops put from the page survive a killed process and come back.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { freshHome, startClient, waitFor } from '../lib/shell.mjs';

const ready = (client) => waitFor(() => client.evaluate('return document.readyState === "complete" && !!window.__WEFT_IPC__'));

describe('op mirror', () => {
  it('keeps put ops across a killed process', async (t) => {
    const home = freshHome();
    const first = await startClient(null, { home });
    await ready(first);
    const answers = await first.evaluate(`
      const ipc = window.__WEFT_IPC__;
      const out = [];
      for (const [op, bytes, at] of [['op-1', [1, 2, 3], 11], ['op-2', [9], 22], ['op-3', [7, 7, 7, 7, 7], 33]]) {
        out.push(await ipc.invoke('queue_put', new Uint8Array(bytes), { 'x-board': 'board-1', 'x-op': op, 'x-at': String(at) }));
      }
      out.push(await ipc.invoke('queue_remove', { board: 'board-1', op: 'op-2' }, {}));
      return out;`);
    assert.deepEqual(answers, [null, null, null, null]);
    // No goodbye: the whole process group dies at once.
    process.kill(-first.pid, 'SIGKILL');
    await first.exited;

    const second = await startClient(t, { home });
    await ready(second);
    const restored = await second.evaluate(`
      const ipc = window.__WEFT_IPC__;
      const boards = await ipc.invoke('queue_boards', {}, {});
      const bytes = await ipc.invoke('queue_load', { board: 'board-1' }, {});
      const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const ops = [];
      for (let i = 0; i < bytes.length; ) {
        const n = view.getUint32(i, true);
        const at = Number(view.getBigUint64(i + 4, true));
        ops.push({ at, bytes: Array.from(bytes.subarray(i + 12, i + 12 + n)) });
        i += 12 + n;
      }
      ops.sort((a, b) => a.at - b.at);
      return { boards, ops };`);
    assert.deepEqual(restored, {
      boards: ['board-1'],
      ops: [
        { at: 11, bytes: [1, 2, 3] },
        { at: 33, bytes: [7, 7, 7, 7, 7] },
      ],
    });
  });
});
