// Small PDF files made for the tests (the maker the test school server's
// demo uses too), and a test school server whose object store serves them
// to a page of another origin.
import { startTestSchool } from './app-server.mjs';

export { makePdf } from '../../../test-server/src/storage/pdf-maker.mjs';

/** A test school server in test mode on a free port, answering pages of `origin`. */
export async function startSchool(origin) {
  const { url, child } = await startTestSchool(['--origin', origin]);
  return {
    url,
    /** Puts a file into the object store; answers its signed address. */
    put: async (id, bytes, type = 'application/pdf') => {
      const res = await fetch(`${url}/__test/assets/${id}`, { method: 'PUT', body: bytes, headers: { 'Content-Type': type } });
      if (!res.ok) throw new Error(`put ${id}: ${res.status} ${await res.text()}`);
      return (await res.json()).url;
    },
    stats: async (id) => (await fetch(`${url}/__test/objects/${id}`)).json(),
    close: () => {
      const gone = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      return gone;
    },
  };
}
