// Commands and events between a page of ours and the native side, through
// the real web view.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startShell, waitFor } from '../lib/shell.mjs';

const invoke = (cmd, payload, headers = {}) =>
  `return await window.__WEFT_IPC__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(payload)}, ${JSON.stringify(headers)});`;

describe('commands', () => {
  let shell;
  before(async () => {
    shell = await startShell(null);
    await shell.page();
  });
  after(() => shell?.stop());

  it('echoes JSON values unchanged', async () => {
    const values = [
      0,
      -12.5,
      2 ** 53 - 1,
      'Xin chào các em học sinh',
      '',
      'emoji 📚 và tab\t"ngoặc"\n',
      true,
      null,
      [1, 'hai', [3], { bốn: 4 }],
      { lesson: { id: 'L-1', tên: 'Toán lớp 7', slides: [] }, empty: {} },
    ];
    for (const value of values) {
      assert.deepEqual(await shell.evaluate(invoke('test_echo', { value })), value, `echo of ${JSON.stringify(value)}`);
    }
  });

  it('carries raw bytes both ways', async () => {
    const cases = [
      { name: 'every byte value', length: 256, fill: 'i' },
      { name: 'empty', length: 0, fill: 'i' },
      // longer than one base64 chunk of the page glue, not a multiple of 3
      { name: 'large', length: 70001, fill: '(i * 7 + 3) % 256' },
    ];
    for (const c of cases) {
      const got = await shell.evaluate(`
        const sent = new Uint8Array(${c.length});
        for (let i = 0; i < sent.length; i++) sent[i] = ${c.fill};
        const back = await window.__WEFT_IPC__.invoke('test_bytes', sent, {});
        if (!(back instanceof Uint8Array)) return { type: Object.prototype.toString.call(back) };
        const bad = [];
        for (let i = 0; i < sent.length && bad.length < 5; i++) {
          if (back[i] !== sent[sent.length - 1 - i]) bad.push({ i, got: back[i], want: sent[sent.length - 1 - i] });
        }
        return { type: 'Uint8Array', length: back.length, bad };
      `);
      assert.deepEqual(got, { type: 'Uint8Array', length: c.length, bad: [] }, c.name);
    }
  });

  it('rejects with the exact error string', async () => {
    const messages = ['lỗi thử: không hợp lệ', 'Đã hết giờ làm bài — “nộp lại” sau', 'x'];
    for (const message of messages) {
      const got = await shell.evaluate(`
        try {
          return { resolved: await window.__WEFT_IPC__.invoke('test_error', ${JSON.stringify({ message })}, {}) };
        } catch (e) {
          return { type: typeof e, error: e };
        }
      `);
      assert.deepEqual(got, { type: 'string', error: message });
    }
  });

  it('rejects an unknown command with a string', async () => {
    const got = await shell.evaluate(`
      try {
        return { resolved: await window.__WEFT_IPC__.invoke('no_such_command', {}, {}) };
      } catch (e) {
        return { type: typeof e, empty: e === '' };
      }
    `);
    assert.deepEqual(got, { type: 'string', empty: false });
  });

  it('hands request headers to the command with lower-case names', async () => {
    const got = await shell.evaluate(`
      return await window.__WEFT_IPC__.invoke('test_headers', new Uint8Array([1, 2, 3]), {
        'X-Lesson-Id': 'L-42',
        'Accept-Language': 'vi-VN',
        'x-already-lower': 'ok',
      });
    `);
    assert.equal(got['x-lesson-id'], 'L-42');
    assert.equal(got['accept-language'], 'vi-VN');
    assert.equal(got['x-already-lower'], 'ok');
    const upper = Object.keys(got).filter((k) => k !== k.toLowerCase());
    assert.deepEqual(upper, [], 'header names with capitals');
  });

  it('refuses a command name or header with a NUL in it instead of cutting it short', async () => {
    const cases = [
      { name: 'command name', cmd: 'test_echo\u0000x', body: '{ value: 1 }', headers: {} },
      { name: 'header value', cmd: 'test_headers', body: 'new Uint8Array([1])', headers: { 'x-board': 'b\u0000c' } },
      { name: 'header name', cmd: 'test_headers', body: 'new Uint8Array([1])', headers: { 'x-board\u0000x': 'b' } },
    ];
    for (const c of cases) {
      const got = await shell.evaluate(`
        try {
          return { ran: await window.__WEFT_IPC__.invoke(${JSON.stringify(c.cmd)}, ${c.body}, ${JSON.stringify(c.headers)}) };
        } catch (e) {
          return { refused: typeof e };
        }
      `);
      assert.deepEqual(got, { refused: 'string' }, c.name);
    }
  });

  it('answers a call whose arguments nest too deep, and the page lives on', async () => {
    const before = await shell.page();
    // The arguments object is one level; the limit is 128.
    const cases = [
      { depth: 127, want: { echoed: 127 } },
      { depth: 128, want: { refused: true } },
      { depth: 100000, want: { refused: true } },
    ];
    for (const c of cases) {
      const got = await shell.evaluate(`
        let value = 1;
        for (let i = 0; i < ${c.depth}; i++) value = [value];
        const call = window.__WEFT_IPC__.invoke('test_echo', { value }, {}).then(
          (back) => {
            let depth = 0;
            for (; Array.isArray(back); back = back[0]) depth++;
            return { echoed: depth };
          },
          (e) => ({ refused: typeof e === 'string' && e.startsWith('invalid IPC message') }),
        );
        return await Promise.race([call, new Promise((r) => setTimeout(() => r({ unanswered: true }), 5000))]);
      `);
      assert.deepEqual(got, c.want, `depth ${c.depth}`);
    }
    const after = await shell.page();
    assert.equal(after.doc, before.doc, 'the page was reloaded');
    assert.equal(await shell.evaluate(invoke('test_echo', { value: 'vẫn chạy' })), 'vẫn chạy');
  });

  it('routes answers from worker threads to their own calls', async () => {
    // The slowest is sent first, so answers come back out of order.
    const got = await shell.evaluate(`
      const later = (value, ms) => window.__WEFT_IPC__.invoke('test_later', { value, ms }, {});
      return await Promise.all([later('chậm', 400), later('nhanh', 0), later({ n: 2 }, 150), later(null, 50)]);
    `);
    assert.deepEqual(got, ['chậm', 'nhanh', { n: 2 }, null]);
  });
});

describe('events', () => {
  let shell;
  before(async () => {
    shell = await startShell(null);
    await shell.page();
  });
  after(() => shell?.stop());

  const listen = (event) => shell.evaluate(invoke('plugin:event|listen', { event }));
  const emit = (event, payload) => shell.evaluate(invoke('test_emit', { event, payload }));
  const received = (event) => shell.evaluate(`return window.fixture.events.filter((m) => m.event === ${JSON.stringify(event)});`);

  it('delivers an emitted event to the listeners of that event only', async () => {
    const a = await listen('lesson-started');
    const b = await listen('lesson-started');
    const other = await listen('lesson-ended');
    for (const id of [a, b, other]) assert.equal(typeof id, 'number');
    assert.equal(new Set([a, b, other]).size, 3, 'listener ids are distinct');

    const payload = { lesson: 'Toán', at: [9, 30] };
    assert.equal(await emit('lesson-started', payload), null);
    const [m] = await waitFor(async () => {
      const got = await received('lesson-started');
      return got.length ? got : null;
    }, { what: 'the lesson-started event in the sink' });
    assert.deepEqual(m.payload, payload);
    assert.deepEqual([...m.ids].sort((x, y) => x - y), [a, b].sort((x, y) => x - y));
  });

  it('forgets the listeners of a document once it is reloaded', async () => {
    await listen('roll-call');
    const old = await shell.page();
    await shell.evaluate('setTimeout(() => window.location.reload(), 0); return null;');
    await waitFor(async () => {
      const p = await shell.evaluate('return window.fixture && window.fixture.ready ? window.fixture : null');
      return p && p.doc !== old.doc ? p : null;
    }, { what: 'the reloaded document' });

    // Unheard, then a heard event as a marker: once the marker is in, the
    // unheard one had its chance to arrive.
    await emit('roll-call', { n: 'unheard' });
    await listen('marker');
    await emit('marker', {});
    await waitFor(async () => (await received('marker')).length > 0, { what: 'the marker event' });
    assert.deepEqual(await received('roll-call'), [], 'an event with no listener in this document');

    const id = await listen('roll-call');
    await emit('roll-call', { n: 'heard' });
    const got = await waitFor(async () => {
      const r = await received('roll-call');
      return r.length ? r : null;
    }, { what: 'roll-call after listening again' });
    assert.deepEqual(got.map((m) => ({ payload: m.payload, ids: m.ids })), [{ payload: { n: 'heard' }, ids: [id] }]);
  });
});
