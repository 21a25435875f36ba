import { execFileSync, spawnSync } from 'node:child_process';
import { createHash, createPublicKey, verify } from 'node:crypto';
import { mkdtempSync, readFileSync, statSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { generateSigningKey, keyFileOf, keyFromFile, publicKeyFile, pubkeySetting, signatureFile } from './minisign';
import { MANIFEST_PATH, type UpdateScenario } from './update-server';

const root = fileURLToPath(new URL('../../..', import.meta.url));

// An independent reading of a minisign signature against a public key
// setting, as the client must read it.
function check(pubkey: string, signature: string, data: Uint8Array, version: string): string {
  const keyLines = Buffer.from(pubkey, 'base64').toString().split('\n');
  const k = Buffer.from(keyLines[1]!, 'base64');
  if (k.length !== 42 || k.subarray(0, 2).toString() !== 'Ed') return 'bad key';
  const publicKey = createPublicKey({ key: { kty: 'OKP', crv: 'Ed25519', x: k.subarray(10).toString('base64url') }, format: 'jwk' });
  const file = Buffer.from(signature, 'base64').toString();
  const lines = file.split('\n');
  if (lines.length < 4 || !lines[0]!.startsWith('untrusted comment: ') || !lines[2]!.startsWith('trusted comment: ')) return 'undecodable';
  const sig = Buffer.from(lines[1]!, 'base64');
  if (sig.length !== 74) return 'undecodable';
  const alg = sig.subarray(0, 2).toString();
  if (!sig.subarray(2, 10).equals(k.subarray(2, 10))) return 'key id';
  const message = alg === 'ED' ? createHash('blake2b512').update(data).digest() : alg === 'Ed' ? Buffer.from(data) : null;
  if (!message) return 'algorithm';
  if (!verify(null, message, publicKey, sig.subarray(10))) return 'signature';
  const trusted = lines[2]!.slice('trusted comment: '.length);
  if (!verify(null, Buffer.concat([sig.subarray(10), Buffer.from(trusted)]), publicKey, Buffer.from(lines[3]!, 'base64'))) return 'global';
  const named = /(?:^|[\t ])version:(\S+)/.exec(trusted)?.[1];
  if (named !== version) return `version ${named}`;
  return `ok ${alg}`;
}

interface Manifest {
  version: string;
  notes: string | null;
  force_update?: unknown;
  platforms: Record<string, { url: string; signature: string }>;
}

describe('update server', () => {
  let server: SchoolServer;
  useTestServer((s) => (server = s));

  const set = (body: Record<string, unknown>) => control<{ scenario: UpdateScenario; pubkey: string }>(server, 'update', body);
  const manifest = async () => {
    const res = await fetch(server.url + MANIFEST_PATH);
    return { status: res.status, text: await res.text() };
  };
  const offered = async () => JSON.parse((await manifest()).text) as Manifest;
  const download = async () => {
    const m = await offered();
    const res = await fetch(m.platforms['linux-x86_64']!.url, { headers: { Accept: 'application/octet-stream' } });
    return { m, res, body: Buffer.from(await res.arrayBuffer()) };
  };

  it('offers what the named scenario says, relative to the running version', async () => {
    const cases: [Record<string, unknown>, number, string | null][] = [
      [{}, 204, null],
      [{ scenario: 'no-update' }, 204, null],
      [{ scenario: 'newer', current: '1.2.3' }, 200, '1.2.4'],
      [{ scenario: 'older', current: '1.2.3' }, 200, '1.1.0'],
      [{ scenario: 'older', current: '2.0.0' }, 200, '1.0.0'],
      [{ scenario: 'equal', current: '1.2.3' }, 200, '1.2.3'],
      [{ version: '3.0.0-beta.1' }, 200, '3.0.0-beta.1'],
    ];
    for (const [body, status, version] of cases) {
      await set(body);
      const got = await manifest();
      expect(got.status, JSON.stringify(body)).toBe(status);
      if (version) expect((JSON.parse(got.text) as Manifest).version).toBe(version);
      else expect(got.text).toBe('');
    }
  });

  it('answers a broken manifest or an error when asked', async () => {
    await set({ scenario: 'newer', manifest: 'malformed' });
    const broken = await manifest();
    expect(broken.status).toBe(200);
    expect(() => JSON.parse(broken.text)).toThrow();
    await set({ scenario: 'newer', manifest: 'status-500' });
    expect((await manifest()).status).toBe(500);
  });

  it('writes force_update as the boolean, the text, or not at all', async () => {
    const cases: [unknown, unknown][] = [
      [true, true],
      ['true', 'true'],
      [undefined, undefined],
    ];
    for (const [force, written] of cases) {
      await set({ scenario: 'newer', force });
      const m = await offered();
      expect(m.force_update).toBe(written);
      expect('force_update' in m).toBe(written !== undefined);
    }
  });

  it('serves the signed archive the manifest names, with or without its length', async () => {
    const { pubkey } = await set({ scenario: 'newer', current: '1.0.0', notes: 'Sửa lỗi' });
    expect(pubkey).toHaveLength(152);
    const { m, res, body } = await download();
    expect(m.notes).toBe('Sửa lỗi');
    expect(res.status).toBe(200);
    expect(res.headers.get('content-length')).toBe(String(body.length));
    expect(check(pubkey, m.platforms['linux-x86_64']!.signature, body, '1.0.1')).toBe('ok ED');
    // The archive is a real one: another reader lists what it holds.
    const dir = mkdtempSync(join(tmpdir(), 'upd-'));
    writeFileSync(join(dir, 'a.tar.gz'), body);
    expect(execFileSync('tar', ['-tzf', join(dir, 'a.tar.gz')]).toString().split('\n').filter(Boolean)).toEqual(['moravine-student', 'VERSION']);
    rmSync(dir, { recursive: true });

    await set({ scenario: 'newer', contentLength: false });
    const chunked = await download();
    expect(chunked.res.headers.get('content-length')).toBeNull();
    expect(chunked.body.equals(body)).toBe(true);
    // The client asked for the bytes as such.
    const seen = await control<{ requests: { path: string; accept: string | null }[] }>(server, 'update');
    expect(seen.requests.at(-1)!.accept).toBe('application/octet-stream');
  });

  it('spoils the signature in each way the client must refuse', async () => {
    const cases: [string, string][] = [
      ['good', 'ok ED'],
      ['legacy', 'ok Ed'],
      ['flipped', 'signature'],
      ['wrong-key-id', 'key id'],
      ['bad-global', 'global'],
      ['other-version', 'version 0.0.0'],
      ['garbage', 'undecodable'],
    ];
    for (const [signature, verdict] of cases) {
      const { pubkey } = await set({ version: '1.0.1', signature });
      const { m, body } = await download();
      expect(check(pubkey, m.platforms['linux-x86_64']!.signature, body, '1.0.1'), signature).toBe(verdict);
    }
  });

  it('fails the download as asked: a status, a cut body, a slow one', async () => {
    await set({ scenario: 'newer', status: 404 });
    expect((await download()).res.status).toBe(404);

    await set({ scenario: 'newer', truncate: true, chunkBytes: 16 });
    await expect(download()).rejects.toThrow();

    await set({ scenario: 'newer', slowMs: 300, chunkBytes: 64 });
    const m = await offered();
    const res = await fetch(m.platforms['linux-x86_64']!.url);
    const reader = res.body!.getReader();
    const first = await reader.read();
    // The first chunk is in while the rest is still coming.
    expect(first.value!.length).toBeLessThan(Number(res.headers.get('content-length')));
    await reader.cancel();
  });

  it('packs archives whose entries point out of the install folder', async () => {
    const cases: [string, RegExp][] = [
      ['dotdot', /^-.* \.\.\/escaped\.txt$/m],
      ['absolute', /^-.* \/tmp\/moravine-escaped\.txt$/m],
      ['link-out', /^l.* share -> \.\.\/\.\.\/\.\.$/m],
    ];
    const dir = mkdtempSync(join(tmpdir(), 'upd-'));
    for (const [archive, entry] of cases) {
      await set({ scenario: 'newer', archive });
      const { body } = await download();
      writeFileSync(join(dir, 'a.tar.gz'), body);
      // Listing only: nothing is unpacked.
      const listing = execFileSync('tar', ['-tvzf', join(dir, 'a.tar.gz'), '-P']).toString();
      expect(listing, archive).toMatch(entry);
    }
    rmSync(dir, { recursive: true });
  });

  it('offers an archive from disk, signed as it is', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'upd-'));
    const file = join(dir, 'release.tar.gz');
    writeFileSync(file, 'the next release');
    const { pubkey } = await set({ version: '2.0.0', archivePath: file });
    const { m, body } = await download();
    expect(body.toString()).toBe('the next release');
    expect(check(pubkey, m.platforms['linux-x86_64']!.signature, body, '2.0.0')).toBe('ok ED');
    rmSync(dir, { recursive: true });
  });

  it('refuses scenarios it cannot serve and keeps the last good one', async () => {
    await set({ scenario: 'newer' });
    const bad: Record<string, unknown>[] = [
      { scenario: 'sideways' },
      { scenario: 'older', current: '0.0.1' },
      { scenario: 'newer', current: 'latest' },
      { manifest: 'gone' },
      { signature: 'maybe' },
      { force: false },
      { status: 42 },
      { slowMs: -1 },
      { chunkBytes: 0 },
      { archive: 'file' },
      { archivePath: '/nonexistent/release.tar.gz' },
      { truncate: 'yes' },
    ];
    for (const body of bad) await expect(set(body), JSON.stringify(body)).rejects.toThrow(/400/);
    expect((await manifest()).status).toBe(200);
    // A reset of the server is back to no update.
    await control(server, 'reset', {});
    expect((await manifest()).status).toBe(204);
  });
});

describe('signing keys', () => {
  const dir = mkdtempSync(join(tmpdir(), 'upd-key-'));
  afterAll(() => rmSync(dir, { recursive: true }));

  it('round-trips through the key file and signs for its public key', () => {
    const key = generateSigningKey();
    const again = keyFromFile(keyFileOf(key));
    expect(pubkeySetting(again)).toBe(pubkeySetting(key));
    expect(publicKeyFile(key)).toMatch(/^untrusted comment: minisign public key [0-9A-F]{16}\nRW[A-Za-z0-9+/]{54}\n$/);
    const data = Buffer.from('archive');
    const sig = Buffer.from(signatureFile(data, again, { trustedComment: 'version:1.0.1' })).toString('base64');
    expect(check(pubkeySetting(key), sig, data, '1.0.1')).toBe('ok ED');
    expect(() => signatureFile(data, key, { trustedComment: 'a\nb' })).toThrow();
  });

  it('makes a build key once, readable only by its owner', () => {
    const file = join(dir, 'sub', 'key.json');
    const run = () => spawnSync(process.execPath, ['--import', 'tsx', 'test-server/src/update/test-key.ts', file], { cwd: root });
    const first = run();
    expect(first.status, first.stderr.toString()).toBe(0);
    expect(first.stdout.toString()).toHaveLength(152);
    expect(statSync(file).mode & 0o777).toBe(0o600);
    expect(run().stdout.toString()).toBe(first.stdout.toString());
    expect(first.stdout.toString()).toBe((JSON.parse(readFileSync(file, 'utf8')) as { pubkey: string }).pubkey);
  }, 30_000);
});
