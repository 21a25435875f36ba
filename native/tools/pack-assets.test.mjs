// node --test native/tools/pack-assets.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { ASM_NAME, BLOB_NAME, BUILD_RECORDS_DIR, SOURCE_NAME, pack } from './pack-assets.mjs';

const PACKER = fileURLToPath(new URL('./pack-assets.mjs', import.meta.url));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pack-assets-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const js = 'export const lop = "6A";\n';
const FILES = {
  'index.html': '<!doctype html><script nonce="__WEFT_SCRIPT_NONCE__"></script>',
  'assets/index-abc.js': js,
  'assets/copy-of-index.js': js,
  'assets/worker.mjs': 'self.onmessage = () => {};',
  'assets/index-abc.js.map': '{"version":3}',
  'lang/vi.json': '{"xin_chao":"Xin chào"}',
  'docs/index.html': '<p>docs</p>',
  'ảnh "lớp" ?.png': Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 1, 2, 3]),
  'empty.txt': '',
  // Compresses far below its size: a wrong offset or size shows at once.
  'big.bin': Buffer.alloc(300000, 7),
};
// The build tool's records beside them, which are not served; a folder of
// that name deeper down is the front end's own.
const RECORDS = { [`${BUILD_RECORDS_DIR}/manifest.json`]: '{"index.html":{}}' };
const SERVED = { ...FILES, [`docs/${BUILD_RECORDS_DIR}/keep.txt`]: 'kept' };

function makeDist(name, files) {
  const dir = path.join(scratch, name);
  for (const [rel, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    fs.writeFileSync(path.join(dir, rel), content);
  }
  return dir;
}

// The key of a C++ literal as the compiler reads it: octal escapes are bytes.
function unescapeCpp(literal) {
  const bytes = [];
  for (let i = 0; i < literal.length; i += 1) {
    if (literal[i] === '\\') {
      bytes.push(parseInt(literal.slice(i + 1, i + 4), 8));
      i += 3;
    } else {
      bytes.push(literal.charCodeAt(i));
    }
  }
  return Buffer.from(bytes).toString('utf8');
}

function readGenerated(out) {
  const source = fs.readFileSync(path.join(out, SOURCE_NAME), 'utf8');
  const records = [...source.matchAll(/\{"((?:[^"\\]|\\[0-7]{3})*)"sv, (\d+), (\d+), (\d+)\},/g)].map((m) => ({
    key: unescapeCpp(m[1]),
    offset: Number(m[2]),
    packedSize: Number(m[3]),
    plainSize: Number(m[4]),
  }));
  const hashes = [...source.matchAll(/^ {4}"('sha256-[^']*')"sv,$/gm)].map((m) => m[1]);
  const blobSize = Number(/blob_size\(\) \{ return (\d+); \}/.exec(source)[1]);
  return { source, records, hashes, blobSize, blob: fs.readFileSync(path.join(out, BLOB_NAME)) };
}

const sha256 = (content) => createHash('sha256').update(content).digest('base64');
const byteOrder = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));

describe('pack-assets', () => {
  const dist = makeDist('dist', { ...SERVED, ...RECORDS });
  const out = path.join(scratch, 'out');
  pack(dist, out);
  const generated = readGenerated(out);

  test('every served file is in the table once, in byte order of its key, and decodes to itself', () => {
    const keys = Object.keys(SERVED).map((rel) => `/${rel}`).sort(byteOrder);
    assert.deepEqual(generated.records.map((r) => r.key), keys);
    for (const r of generated.records) {
      const stream = generated.blob.subarray(r.offset, r.offset + r.packedSize);
      const plain = zlib.brotliDecompressSync(stream);
      assert.deepEqual(plain, Buffer.from(SERVED[r.key.slice(1)]), r.key);
      assert.equal(r.plainSize, plain.length, r.key);
    }
  });

  test('identical files share one stream and the blob holds nothing else', () => {
    const byKey = Object.fromEntries(generated.records.map((r) => [r.key, r]));
    const a = byKey['/assets/index-abc.js'];
    const b = byKey['/assets/copy-of-index.js'];
    assert.deepEqual([a.offset, a.packedSize], [b.offset, b.packedSize]);

    const streams = new Map(generated.records.map((r) => [r.offset, r.packedSize]));
    assert.equal(streams.size, Object.keys(SERVED).length - 1);
    let end = 0;
    for (const [offset, size] of [...streams].sort((x, y) => x[0] - y[0])) {
      assert.equal(offset, end);
      end += size;
    }
    assert.equal(end, generated.blob.length);
    assert.equal(generated.blobSize, generated.blob.length);
  });

  test('the script hashes cover .js and .mjs only, in key order', () => {
    const scripts = generated.records.filter((r) => /\.m?js$/.test(r.key));
    assert.deepEqual(scripts.map((r) => r.key), ['/assets/copy-of-index.js', '/assets/index-abc.js', '/assets/worker.mjs']);
    assert.deepEqual(generated.hashes, scripts.map((r) => `'sha256-${sha256(FILES[r.key.slice(1)])}'`));
  });

  test('the assembly pulls this blob into .rodata', () => {
    const asm = fs.readFileSync(path.join(out, ASM_NAME), 'utf8');
    assert.match(asm, /^\s*\.section \.rodata$/m);
    assert.ok(asm.includes(`.incbin ${JSON.stringify(path.join(out, BLOB_NAME))}`));
    assert.match(asm, /^moravine_packed_assets_begin:$/m);
    assert.match(asm, /^moravine_packed_assets_end:$/m);
    assert.match(asm.trimEnd(), /\.section \.note\.GNU-stack,"",@progbits$/);
  });

  test('the same input gives the same files', () => {
    const before = [SOURCE_NAME, ASM_NAME, BLOB_NAME].map((n) => fs.readFileSync(path.join(out, n)));
    // Another copy of the input, its files created in the reverse order.
    const again = makeDist('dist-again', Object.fromEntries(Object.entries({ ...SERVED, ...RECORDS }).reverse()));
    const out2 = path.join(scratch, 'out2');
    pack(again, out2);
    pack(dist, out);
    const after = [SOURCE_NAME, ASM_NAME, BLOB_NAME].map((n) => fs.readFileSync(path.join(out, n)));
    assert.deepEqual(after, before);
    assert.deepEqual(fs.readFileSync(path.join(out2, SOURCE_NAME)), before[0]);
    assert.deepEqual(fs.readFileSync(path.join(out2, BLOB_NAME)), before[2]);
  });

  test('a table without scripts still declares its hash list', () => {
    const plain = path.join(scratch, 'out-plain');
    pack(makeDist('dist-plain', { 'index.html': '<p>' }), plain);
    const { source, hashes } = readGenerated(plain);
    assert.deepEqual(hashes, []);
    assert.match(source, /script_hashes\(\) \{ return \{\}; \}/);
  });

  test('fails loudly, writing nothing, without an index.html', () => {
    const cases = [
      ['no index.html', makeDist('dist-no-index', { 'assets/a.js': js, 'docs/index.html': '<p>' })],
      ['no folder', path.join(scratch, 'missing')],
    ];
    for (const [what, input] of cases) {
      const target = path.join(scratch, `out-${what.replaceAll(' ', '-')}`);
      const run = spawnSync(process.execPath, [PACKER, input, target], { encoding: 'utf8' });
      assert.equal(run.status, 1, what);
      assert.match(run.stderr, /run npm run build first/, what);
      assert.equal(fs.existsSync(target), false, what);
    }
  });
});
