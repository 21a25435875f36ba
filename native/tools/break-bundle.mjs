#!/usr/bin/env node
// Copies the built web front end with every script of /assets/ replaced by
// one that throws, for the test client that shows the entry page's
// load-failure fallback. The page and its boot check stay whole.
//
//   node break-bundle.mjs <dist folder> <output folder>
import fs from 'node:fs';
import path from 'node:path';

export const BROKEN_SCRIPT = 'throw new Error("broken bundle (test build)");\n';

export function breakBundle(dist, out) {
  fs.rmSync(out, { recursive: true, force: true });
  fs.cpSync(dist, out, { recursive: true, dereference: true });
  const assets = path.join(out, 'assets');
  if (!fs.existsSync(assets)) return 0;
  let broken = 0;
  for (const entry of fs.readdirSync(assets, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile() || !/\.m?js$/.test(entry.name)) continue;
    fs.writeFileSync(path.join(entry.parentPath, entry.name), BROKEN_SCRIPT);
    broken += 1;
  }
  return broken;
}

const [dist, out] = process.argv.slice(2);
if (!dist || !out) {
  console.error('usage: break-bundle.mjs <dist folder> <output folder>');
  process.exit(2);
}
if (breakBundle(dist, out) === 0) {
  console.error(`break-bundle: no scripts under ${dist}/assets`);
  process.exit(1);
}
