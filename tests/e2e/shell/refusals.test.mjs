// Which pages may call commands: only our own and the remote origins we
// allow. Pages of other origins are shown without IPC, or not at all.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pageUrl, startHttpServer, startShell, waitFor } from '../lib/shell.mjs';

// What became of a call the probe page tried: refused (rejected, or
// answered with ok:false) or ran (the echoed value came back).
function fate(outcome) {
  if (!outcome) return 'not tried';
  if (outcome.settled === 'rejected') return 'refused';
  const v = outcome.value;
  if (v && v.ok === false) return 'refused';
  if (v === 1 || (v && v.ok === true && v.value === 1)) return 'ran';
  return `answered ${JSON.stringify(v)}`;
}

const summary = (probe) => ({
  internals: probe.internals,
  handMade: probe.handler ? fate(probe.handMade) : 'no handler',
  viaInternals: fate(probe.viaInternals),
});

// The probe's findings, once the page of that origin has finished.
const probeOf = (shell, origin) =>
  waitFor(() => shell.evaluate(`return window.location.origin === ${JSON.stringify(origin)} && window.probe || null;`), {
    what: `the probe page of ${origin} to finish`,
  });

describe('pages of other origins', () => {
  let a;
  let b;
  before(async () => {
    a = await startHttpServer(null);
    b = await startHttpServer(null);
  });
  after(async () => {
    await a?.close();
    await b?.close();
  });

  // A server under another name is another origin. In the second layout
  // the two origins differ by the port alone.
  const layouts = [
    { name: 'other host', foreign: () => `http://127.0.0.1:${a.port}`, remote: () => `http://localhost:${a.port}` },
    { name: 'same host, other port', foreign: () => `http://127.0.0.1:${a.port}`, remote: () => `http://127.0.0.1:${b.port}` },
  ];

  for (const layout of layouts) {
    describe(layout.name, () => {
      let shell;
      let foreign;
      let remote;
      before(async () => {
        foreign = layout.foreign();
        remote = layout.remote();
        shell = await startShell(null, { foreignOrigins: [foreign], remoteOrigins: [remote] });
        await shell.page();
      });
      after(() => shell?.stop());

      it('a foreign page in the main frame has no internals and its hand-made calls are refused', async () => {
        await shell.navigate(`${foreign}/probe.html`);
        const probe = await probeOf(shell, foreign);
        assert.deepEqual(summary(probe), {
          internals: false,
          handMade: probe.handler ? 'refused' : 'no handler',
          viaInternals: 'not tried',
        });
      });

      it('a foreign frame inside our page has no internals and its hand-made calls are refused', async () => {
        await shell.navigate(`weft://localhost/frame.html?src=${encodeURIComponent(`${foreign}/probe.html`)}`);
        const [report] = await waitFor(async () => {
          const r = await shell.evaluate('return window.fixture && window.fixture.frameReports ? window.fixture.frameReports : null;');
          return r && r.length ? r : null;
        }, { what: 'the framed probe to report' });
        assert.equal(report.origin, foreign);
        assert.equal(report.probe.framed, true);
        assert.deepEqual(summary(report.probe), {
          internals: false,
          handMade: report.probe.handler ? 'refused' : 'no handler',
          viaInternals: 'not tried',
        });
        // The page around it keeps its rights.
        const echo = await shell.evaluate("return await window.__WEFT_IPC__.invoke('test_echo', { value: 'khung' }, {});");
        assert.equal(echo, 'khung');
      });

      // The message handler lives in a script world of the internals' own:
      // no page script can post to it, with a key or without.
      it('a page of an allowed remote origin calls commands through the internals only', async () => {
        await shell.navigate(`${remote}/probe.html`);
        const probe = await probeOf(shell, remote);
        assert.deepEqual(summary(probe), { internals: true, handMade: 'no handler', viaInternals: 'ran' });
        const echo = await shell.evaluate("return await window.__WEFT_IPC__.invoke('test_echo', { value: 'từ máy chủ' }, {});");
        assert.equal(echo, 'từ máy chủ');
      });
    });
  }
});

describe('main-frame navigation', () => {
  let shell;
  let other;
  let allowed;
  before(async () => {
    other = await startHttpServer(null);
    // An origin the main frame may show, which redirects elsewhere.
    allowed = await startHttpServer(null);
    shell = await startShell(null, { remoteOrigins: [`http://127.0.0.1:${allowed.port}`] });
    await shell.page();
  });
  after(async () => {
    await shell?.stop();
    await other?.close();
    await allowed?.close();
  });

  const ours = 'weft://localhost/index.html';
  // The committed document's view: the shell's URL may still be a
  // provisional one.
  const loaded = (url) =>
    waitFor(
      () => shell.evaluate(`return window.location.href === ${JSON.stringify(pageUrl(url))} && window.fixture && window.fixture.ready ? window.fixture : null;`),
      { what: `${url} to be loaded` },
    );

  const ways = [
    { name: 'asked by the shell', go: (url) => shell.navigate(url) },
    { name: 'asked by the page', go: (url) => shell.evaluate(`setTimeout(() => window.location.assign(${JSON.stringify(url)}), 0); return null;`) },
    { name: 'redirected by an allowed origin', go: (url) => shell.navigate(`http://127.0.0.1:${allowed.port}/redirect?to=${encodeURIComponent(url)}`) },
  ];
  for (const way of ways) {
    it(`does not leave our origins (${way.name})`, async () => {
      const start = await loaded(ours);
      other.requests.length = 0;

      await way.go(`http://127.0.0.1:${other.port}/probe.html`);
      await waitFor(async () => (await shell.url()) === ours, { what: 'the URL to be our page again' });
      const still = await loaded(ours);
      assert.equal(still.doc, start.doc, 'our document was replaced');

      // A new load supersedes the blocked one: after it, no request of the
      // blocked page can show up any more. It is refused before it is sent.
      await shell.navigate(`${ours}?after`);
      await loaded(`${ours}?after`);
      assert.deepEqual(other.requests, [], 'the refused page was asked for');

      await shell.navigate(ours);
      await waitFor(async () => (await loaded(ours)).doc !== still.doc, { what: 'a fresh copy of our page' });
    });
  }
});

describe('the IPC key', () => {
  let shell;
  before(async () => {
    shell = await startShell(null);
    await shell.page();
  });
  after(() => shell?.stop());

  // Whoever holds the key can post calls by hand, from any frame that has
  // the message handler: our page's scripts must not be able to read it.
  it('stays out of reach of the page scripts, even with hooks on Object.prototype', async () => {
    const seen = await shell.evaluate(`
      const names = ['key', 'cmd', 'args', 'b64', 'headers', 'payload', 'value'];
      const seen = [];
      for (const name of names) {
        Object.defineProperty(Object.prototype, name, {
          configurable: true,
          set(v) {
            if (typeof this.key === 'string') seen.push({ via: name, keyLength: this.key.length });
            Object.defineProperty(this, name, { value: v, writable: true, enumerable: true, configurable: true });
          },
        });
      }
      try {
        await window.__WEFT_IPC__.invoke('test_echo', { value: 1 }, { 'X-A': 'b' });
        await window.__WEFT_IPC__.invoke('test_bytes', new Uint8Array([1, 2]), {});
        await window.__WEFT_IPC__.invoke('test_error', { message: 'x' }, {}).catch(() => {});
      } finally {
        for (const name of names) delete Object.prototype[name];
      }
      return seen;
    `);
    assert.deepEqual(seen, []);
  });
});
