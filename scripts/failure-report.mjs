// Prints each failed test with its error, gathered from the runners' reports
// in one directory, so a run's last lines say why it failed and not only
// how many failed. Usage: node scripts/failure-report.mjs build/reports
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const LINES_PER_FAILURE = 40;

// node --test TAP: a failed test is `not ok N - name` followed by an indented
// YAML block; a suite that failed only because a test in it did is skipped.
export function tapFailures(text) {
  const lines = text.split('\n');
  const out = [];
  const names = [];
  for (let i = 0; i < lines.length; i++) {
    const sub = /^(\s*)# Subtest: (.*)$/.exec(lines[i]);
    if (sub) {
      const depth = sub[1].length / 4;
      names.length = depth;
      names[depth] = sub[2];
      continue;
    }
    const fail = /^(\s*)not ok \d+ - (.*?)(?: # .*)?$/.exec(lines[i]);
    if (!fail) continue;
    const indent = fail[1];
    const block = [];
    if (lines[i + 1]?.trim() === '---') {
      for (let j = i + 2; j < lines.length && lines[j].trim() !== '...'; j++) block.push(lines[j].slice(indent.length + 2));
    }
    if (block.some((l) => /^failureType: '?subtestsFailed'?/.test(l))) continue;
    const depth = indent.length / 4;
    const path = [...names.slice(0, depth).filter(Boolean), fail[2]];
    out.push({ name: path.join(' › '), detail: block.filter((l) => !/^(duration_ms|type):/.test(l) && !/node:internal\//.test(l)) });
  }
  return out;
}

export function vitestFailures(report) {
  const out = [];
  for (const file of report.testResults ?? []) {
    for (const a of file.assertionResults ?? []) {
      if (a.status !== 'failed') continue;
      out.push({ name: `${file.name} › ${a.fullName}`, detail: (a.failureMessages ?? []).join('\n').split('\n') });
    }
    // A file that failed to load has no assertions, only its message.
    if (file.status === 'failed' && !(file.assertionResults ?? []).length && file.message) {
      out.push({ name: file.name, detail: file.message.split('\n') });
    }
  }
  return out;
}

export function ctestFailures(text) {
  const at = text.indexOf('The following tests FAILED:');
  if (at < 0) return [];
  return text
    .slice(at)
    .split('\n')
    .slice(1)
    .map((l) => /^\s+\d+ - (.*)$/.exec(l)?.[1])
    .filter(Boolean)
    .map((name) => ({ name: `ctest › ${name}`, detail: ['(its output is above, under --output-on-failure)'] }));
}

export function failuresIn(dir) {
  const read = (f) => (existsSync(join(dir, f)) ? readFileSync(join(dir, f), 'utf8') : null);
  const found = [];
  const ctest = read('ctest.log');
  if (ctest) found.push(...ctestFailures(ctest));
  const vitest = read('vitest.json');
  if (vitest) {
    try {
      found.push(...vitestFailures(JSON.parse(vitest)));
    } catch {
      found.push({ name: 'vitest.json', detail: ['unreadable report'] });
    }
  }
  for (const f of readdirSync(dir).filter((n) => n.endsWith('.tap')).sort()) found.push(...tapFailures(read(f)));
  return found;
}

export function formatFailures(found) {
  if (!found.length) return '';
  const parts = ['== failures'];
  for (const f of found) {
    const detail = f.detail.length > LINES_PER_FAILURE ? [...f.detail.slice(0, LINES_PER_FAILURE), '…'] : f.detail;
    parts.push(`✖ ${f.name}`, ...detail.map((l) => `    ${l}`));
  }
  return parts.join('\n');
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const text = formatFailures(failuresIn(process.argv[2] ?? 'build/reports'));
  if (text) console.log(text);
}
