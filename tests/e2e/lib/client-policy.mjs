// The page policy the client gives its entry page, read from a client
// started for that alone: suites that show other pages in the framework's
// test shell serve them under it.
import assert from 'node:assert/strict';
import { startClient, waitFor } from './shell.mjs';

export const LOCAL_URL = 'http://localhost:47872/';

export async function clientPolicy() {
  const client = await startClient(null);
  try {
    const href = await waitFor(
      // Before its first load the window shows a blank page (about:blank, or in Chromium an empty data: page).
      () => client.evaluate('return document.readyState === "complete" && /^https?:/.test(location.href) ? location.href : null'),
      { what: 'the entry page' },
    );
    assert.equal(href, LOCAL_URL, 'the client serves through its local asset server');
    const answer = await fetch(`${LOCAL_URL}index.html`);
    return answer.headers.get('content-security-policy');
  } finally {
    await client.stop();
  }
}
