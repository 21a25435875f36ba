// PDF pages in the Linux window under the client's own page policy: the
// real pdf.js, its worker, decoders and fonts from the page's origin, the
// file from the test school server's object store on its fixed address
// (the address the policy allows), read in byte ranges only.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startShell, waitFor } from '../lib/shell.mjs';
import { clientPolicy } from '../lib/client-policy.mjs';
import { startSchool } from '../lib/school.mjs';
import { buildLab, serveLab } from '../../browser/lib/lab-server.mjs';
import { makePdf } from '../../browser/lib/pdf-files.mjs';

const MB = 1024 * 1024;

describe('PDF pages in the Linux window', () => {
  let build;
  let lab;
  let school;
  before(async () => {
    build = await buildLab();
    const policy = await clientPolicy();
    assert.match(policy ?? '', /connect-src [^;]*http:\/\/127\.0\.0\.1:58081/, 'the policy lets the page read the test store');
    lab = await serveLab(build.dir, { policy });
    school = await startSchool(null, { testMode: true, origins: [lab.url.replace(/\/$/, '')] });
  });
  after(async () => {
    await school?.close();
    await lab?.close();
    build?.remove();
  });

  it('draws one page of a 30 MB file from a few ranges of it, nothing blocked', async (t) => {
    const file = makePdf({ colors: [[0.1, 0.7, 0.3], [0.2, 0.4, 0.8]], padBytes: 30 * MB });
    const put = await fetch(`${school.url}/__test/assets/pdf-window`, { method: 'PUT', body: file, headers: { 'Content-Type': 'application/pdf' } });
    const { url } = await put.json();
    const shell = await startShell(t, { url: `${lab.url}lab.html?only=pdf-pages`, foreignOrigins: [lab.url.replace(/\/$/, '')] });
    await waitFor(() => shell.evaluate('return document.getElementById("pdf-lab")?.dataset.ready === "true"'), { what: 'the PDF lab' });

    const drawn = await shell.evaluate(`return await window.pdfLab.render(${JSON.stringify(`${url}#pdf-page=1`)})`, { timeout: 60_000 });
    assert.equal(drawn.state, 'hot');
    assert.equal(drawn.width / drawn.height, 16 / 9);
    assert.ok(drawn.middle.every((v, i) => Math.abs(v - [26, 179, 77][i]) <= 3), `the page's colour: ${drawn.middle}`);
    const stats = await (await fetch(`${school.url}/__test/objects/pdf-window`)).json();
    assert.ok(stats.gets >= 1 && stats.ranges === stats.gets, `read in ranges only: ${JSON.stringify(stats)}`);
    assert.ok(stats.bytesServed <= 2 * MB, `${stats.bytesServed} bytes of ${file.length}`);
    assert.deepEqual(await shell.evaluate('return window.labCsp'), []);
  });
});
