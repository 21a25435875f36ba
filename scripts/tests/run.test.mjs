// scripts/run.sh (what `make run` runs after the build): the test school
// server it starts, npx with tsx and node below it, ends with the client,
// however the client ends; a server it did not start is left alone.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(ok, timeout) {
  const end = Date.now() + timeout;
  while (!ok() && Date.now() < end) await sleep(50);
}

function alive(pid) {
  try {
    // A zombie is gone as far as the user can tell.
    return !/^\S+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

// Processes started for the test school server on `port`, by command line.
function serverProcesses(port) {
  const found = [];
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let line;
    try {
      // npm rewrites its title into one string, so arguments are joined.
      line = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').join(' ');
    } catch {
      continue;
    }
    if (new RegExp(`test-server/src/main\\.ts --port ${port}( |$)`).test(line)) found.push(Number(pid));
  }
  return found;
}

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

// A build folder whose client records how many server processes run while
// it does, then ends as `behaviour` says.
function fakeBuild(t) {
  const dir = mkdtempSync(join(tmpdir(), 'run-sh-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  mkdirSync(join(dir, 'src/lib'), { recursive: true });
  const client = join(dir, 'src/lib/moravine-student');
  writeFileSync(
    client,
    `#!/usr/bin/env bash
echo $$ > "$RECORD.pid"
pgrep -fc -- "test-server/src/main.ts --port $MORAVINE_SCHOOL_PORT" > "$RECORD.tmp"; mv "$RECORD.tmp" "$RECORD"
case "$BEHAVIOUR" in
  exit:*) exit "\${BEHAVIOUR#exit:}" ;;
  wait) trap 'exit 0' INT; while :; do sleep 0.1; done ;;
esac
`,
  );
  chmodSync(client, 0o755);
  return dir;
}

// Runs run.sh in a process group of its own, as a terminal would; `during`
// runs once the client has started.
async function runScript(t, { port, behaviour, during = async () => {}, viaMake = false }) {
  const build = fakeBuild(t);
  const record = join(build, 'record');
  // `make run` without its build step.
  const [cmd, args] = viaMake ? ['make', ['--no-print-directory', '-o', 'build', 'run', `BUILD=${build}`]] : ['bash', [join(repo, 'scripts/run.sh')]];
  const child = spawn(cmd, args, {
    cwd: repo,
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, BUILD: build, MORAVINE_SCHOOL_PORT: String(port), RECORD: record, BEHAVIOUR: behaviour },
  });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((ok) => child.on('exit', (code, signal) => ok({ code, signal })));
  // Whatever happens, nothing of this run outlives the test.
  t.after(() => {
    for (const pid of serverProcesses(port)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {}
    }
  });
  const end = Date.now() + 60_000;
  while (!existsSync(record)) {
    const done = await Promise.race([exited, sleep(50).then(() => null)]);
    if (done && !existsSync(record)) assert.fail(`run.sh ended before the client started: ${JSON.stringify(done)}\n${output}`);
    if (Date.now() > end) assert.fail(`the client did not start within 60 s\n${output}`);
  }
  const serversWhileClientRan = Number(readFileSync(record, 'utf8'));
  const clientPid = Number(readFileSync(`${record}.pid`, 'utf8'));
  t.after(() => {
    try {
      process.kill(clientPid, 'SIGKILL');
    } catch {}
  });
  await during(child);
  const status = await exited;
  // make does not wait for run.sh to finish stopping what it started.
  if (viaMake) await until(() => !alive(clientPid) && serverProcesses(port).length === 0, 30_000);
  return { status, serversWhileClientRan, clientLeft: alive(clientPid), output };
}

describe('make run', () => {
  const cases = [
    { name: 'the client exits', behaviour: 'exit:0', code: 0 },
    { name: 'the client fails', behaviour: 'exit:3', code: 3 },
    {
      name: 'Ctrl+C in the terminal',
      behaviour: 'wait',
      code: 130,
      during: async (child) => process.kill(-child.pid, 'SIGINT'),
    },
    // kill PID of make alone: make passes the TERM on to run.sh.
    { name: '`make run` is killed', behaviour: 'wait', code: 143, viaMake: true, during: async (child) => process.kill(child.pid, 'SIGTERM') },
    { name: 'run.sh is killed', behaviour: 'wait', code: 143, during: async (child) => process.kill(child.pid, 'SIGTERM') },
  ];
  for (const c of cases) {
    it(`stops the test school server it started when ${c.name}`, { timeout: 90_000 }, async (t) => {
      const port = await freePort();
      const run = await runScript(t, { port, behaviour: c.behaviour, during: c.during, viaMake: c.viaMake });
      assert.ok(run.serversWhileClientRan > 0, `the server ran beside the client\n${run.output}`);
      if (c.viaMake) assert.ok(run.status.code !== 0 || run.status.signal, run.output);
      else assert.equal(run.status.code, c.code, run.output);
      assert.equal(run.clientLeft, false, `the client was left running\n${run.output}`);
      // run.sh waits for the whole group, so nothing is left at its exit.
      assert.deepEqual(serverProcesses(port), [], `left running after run.sh ended\n${run.output}`);
    });
  }

  it('leaves a server that already answers alone', async (t) => {
    const other = createServer((req, res) => res.end(req.url === '/healthz' ? 'ok' : ''));
    await new Promise((ok) => other.listen(0, '127.0.0.1', ok));
    t.after(() => new Promise((ok) => other.close(ok)));
    const { port } = other.address();
    const run = await runScript(t, { port, behaviour: 'exit:0' });
    assert.equal(run.status.code, 0, run.output);
    assert.equal(run.serversWhileClientRan, 0, 'no second server');
    assert.match(run.output, /already answers/);
    const res = await fetch(`http://127.0.0.1:${port}/healthz`);
    assert.equal(await res.text(), 'ok');
  });
});
