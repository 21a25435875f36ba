// The test school server in a process of its own for the load runs, the
// class seed they fill it with, and what /proc says about a process.

import { spawn, type ChildProcess } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const BOARD = 'brd-lop-toan-12';
const SUBJECT = 'sub-toan-3a';

/** Token of the load's i-th student. */
export const loadToken = (i: number) => `seed.load-${String(i).padStart(3, '0')}`;

/** The demo school with `n` more students in the class, all of them writers. */
export function classSeed(n: number) {
  const seed = JSON.parse(readFileSync(join(ROOT, 'test-server/fixtures/demo-school.json'), 'utf8'));
  const subject = seed.subjects.find((s: { id: string }) => s.id === SUBJECT);
  const ids: string[] = [];
  for (let i = 0; i < n; i++) {
    const tag = String(i).padStart(3, '0');
    const id = `u-load-${tag}`;
    ids.push(id);
    seed.accounts.push({ id, schoolId: 'sch-hoasen', role: 'STUDENT', username: `load.${tag}`, displayName: `Học sinh ${tag}`, givenName: tag, password: `load${tag}pass` });
    seed.tokens.push({ token: loadToken(i), accountId: id });
    subject.studentIds.push(id);
  }
  const board = seed.boards.find((b: { id: string }) => b.id === BOARD);
  board.perm = { writers: ids, writersAuto: false };
  return { seed, ids };
}

export interface ServerProcess {
  url: string;
  child: ChildProcess;
  close(): Promise<void>;
}

/** Starts a server script under tsx and waits for the address it prints ("listening on http://…"). */
export function startProcess(script: string, args: string[] = []): Promise<ServerProcess> {
  const child = spawn(process.execPath, ['--import', 'tsx', script, ...args], { cwd: ROOT, stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise<void>((ok) => child.once('exit', () => ok()));
  return new Promise((ok, fail) => {
    let out = '';
    let err = '';
    child.stderr!.on('data', (d) => (err += String(d)));
    child.stdout!.on('data', (d) => {
      out += String(d);
      const url = /listening on (http:\/\/\S+)/.exec(out)?.[1];
      if (url) ok({ url, child, close: () => (child.kill('SIGTERM'), exited) });
    });
    child.once('exit', (code) => fail(new Error(`${script} ended (${code}) before listening: ${err}`)));
  });
}

export const startSchool = (entry = 'test-server/src/main.ts') => startProcess(entry, ['--port', '0', '--test-mode', '--quiet']);

export async function control(url: string, what: string, body: unknown): Promise<void> {
  const res = await fetch(`${url}/__test/${what}`, { method: 'POST', body: JSON.stringify(body) });
  if (!res.ok) throw new Error(`/__test/${what}: ${res.status} ${await res.text()}`);
}

/** User and system CPU time of a process in µs, to the tick (10 ms). */
export function procTimes(pid: number): { userUs: number; systemUs: number } {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return { userUs: Number(fields[11]) * 1e4, systemUs: Number(fields[12]) * 1e4 };
}

/** CPU time (µs) and resident memory (MB) of a process, from /proc. */
export function procStats(pid: number): { cpuUs: number; rssMb: number } {
  const t = procTimes(pid);
  const rss = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1];
  return { cpuUs: t.userUs + t.systemUs, rssMb: Number(rss ?? 0) / 1024 };
}

/**
 * CPU time of a process in µs to the scheduler's nanosecond, per kind of
 * thread: the main thread (the event loop), V8's workers (garbage
 * collection and compilation) and the rest (libuv's pool, the platform's).
 * A thread that ended meanwhile takes its time with it.
 */
export function threadCpuUs(pid: number): { main: number; v8: number; other: number } {
  const t = { main: 0, v8: 0, other: 0 };
  for (const id of readdirSync(`/proc/${pid}/task`)) {
    try {
      const us = Number(readFileSync(`/proc/${pid}/task/${id}/schedstat`, 'utf8').split(' ')[0]) / 1000;
      if (Number(id) === pid) t.main += us;
      else if (readFileSync(`/proc/${pid}/task/${id}/comm`, 'utf8').startsWith('V8')) t.v8 += us;
      else t.other += us;
    } catch {
      // a thread that ended meanwhile
    }
  }
  return t;
}

/** CPU time of a process in µs to the scheduler's nanosecond, summed over its threads. */
export function cpuTimeUs(pid: number): number {
  let ns = 0;
  for (const t of readdirSync(`/proc/${pid}/task`)) {
    try {
      ns += Number(readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // a thread that ended meanwhile
    }
  }
  return ns / 1000;
}

export function quantile(sorted: ArrayLike<number>, q: number): number {
  return sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
}
