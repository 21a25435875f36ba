// One load process of the fan-out benchmark (tests/load/fan-out.ts): some
// of the class's students, each a plain board-sync socket. The parent
// tells it where to connect, when to start writing and how many ops to
// wait for. Every op's id carries its send time on the machine's monotonic
// clock, which all processes share, so each receiver measures the delivery
// of every op it gets, whoever sent it.

import { create, fromBinary, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { WebSocket } from 'ws';
import { ObjectType, OpSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { ClientFrameSchema, ServerFrameSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';
import type { Arrivals, FromStudents, ToStudents } from './fan-out-messages';

const micros = () => Number(process.hrtime.bigint() / 1000n);

interface Student {
  index: number;
  ws: WebSocket;
  greeted: boolean;
  sent: number;
  acks: number;
  rejects: number;
  broadcasts: number;
  lastSeq: bigint;
  /** Broadcasts that did not follow the one before in sequence. */
  outOfOrder: number;
}

let students: Student[] = [];
let deliveries: number[] = [];
const timers = new Map<Student, ReturnType<typeof setTimeout>>();
let expected = Infinity;
let cpu0 = process.cpuUsage();

const post = (m: FromStudents) => process.send!(m);

function frame(kind: MessageInitShape<typeof ClientFrameSchema>['kind']): Uint8Array {
  return toBinary(ClientFrameSchema, create(ClientFrameSchema, { kind }));
}

function checkDone(): void {
  if (expected === Infinity || students.some((s) => s.broadcasts < expected)) return;
  expected = Infinity;
  const cpu = process.cpuUsage(cpu0);
  post({
    type: 'done',
    deliveriesUs: deliveries,
    acks: students.reduce((n, s) => n + s.acks, 0),
    rejects: students.reduce((n, s) => n + s.rejects, 0),
    outOfOrder: students.reduce((n, s) => n + s.outOfOrder, 0),
    cpuUs: cpu.user + cpu.system,
  });
}

function connect(url: string, list: { index: number; token: string }[], board: string): void {
  deliveries = [];
  students = list.map(({ index, token }) => {
    const ws = new WebSocket(`${url.replace(/^http/, 'ws')}/edu/collab`, [`bearer.${token}`, 'moravine.collab.v1'], { perMessageDeflate: false });
    const s: Student = { index, ws, greeted: false, sent: 0, acks: 0, rejects: 0, broadcasts: 0, lastSeq: -1n, outOfOrder: 0 };
    ws.binaryType = 'nodebuffer';
    ws.on('open', () => ws.send(frame({ case: 'hello', value: { protoVersion: 1, boardId: board, clientMs: BigInt(Date.now()) } })));
    ws.on('message', (data: Buffer) => {
      const at = micros();
      const k = fromBinary(ServerFrameSchema, new Uint8Array(data.buffer, data.byteOffset, data.byteLength)).kind;
      switch (k.case) {
        case 'helloOk':
          s.greeted = true;
          if (students.every((o) => o.greeted)) post({ type: 'ready' });
          return;
        case 'ack':
          s.acks++;
          return;
        case 'reject':
          s.rejects++;
          return;
        case 'opBroadcast': {
          if (s.lastSeq >= 0n && k.value.seq !== s.lastSeq + 1n) s.outOfOrder++;
          s.lastSeq = k.value.seq;
          s.broadcasts++;
          const sentAt = Number(k.value.op?.opId.split('.')[2]);
          deliveries.push(at - sentAt);
          checkDone();
          return;
        }
        default:
          return;
      }
    });
    ws.on('close', (code) => {
      if (!closing) post({ type: 'failed', reason: `student ${index} closed ${code}` });
    });
    ws.on('error', (e) => post({ type: 'failed', reason: `student ${index}: ${e.message}` }));
    return s;
  });
}

let closing = false;

function write(startAtUs: number, gapMs: number, classSize: number, seconds: number, arrivals: Arrivals, run: number): void {
  cpu0 = process.cpuUsage();
  const endAt = startAtUs + seconds * 1e6;
  for (const s of students) {
    // Even: spread over the gap by the student's place in the whole class, so that the class does not
    // write in lockstep. Random: each student on its own, the gaps drawn from an exponential law.
    const gap = () => (arrivals === 'even' ? gapMs : -Math.log(1 - Math.random()) * gapMs);
    let due = startAtUs + (arrivals === 'even' ? (s.index * gapMs * 1000) / classSize : Math.random() * gapMs * 1000);
    const step = () => {
      const now = micros();
      if (now >= endAt) {
        finished.add(s);
        if (finished.size === students.length) post({ type: 'sent', sent: students.reduce((n, o) => n + o.sent, 0) });
        return;
      }
      sendOp(s, now, run);
      due += gap() * 1000;
      timers.set(s, setTimeout(step, Math.max(0, (due - micros()) / 1000)));
    };
    timers.set(s, setTimeout(step, Math.max(0, (due - micros()) / 1000)));
  }
}

function sendOp(s: Student, now: number, run: number): void {
  const n = s.sent++;
  const x = (s.index * 37 + n * 11) % 1500;
  const y = (s.index * 53 + n * 7) % 800;
  const op = create(OpSchema, {
    opId: `${s.index}.${n}.${now}`,
    sentMs: BigInt(Date.now()),
    pageId: 'pg-1',
    kind: {
      case: 'addObject',
      value: {
        object: {
          id: `l${run}-${s.index}-${n}`,
          type: ObjectType.STROKE,
          zKey: `z${String(run).padStart(3, '0')}${String(s.index).padStart(3, '0')}${String(n).padStart(6, '0')}`,
          props: { points: [x, y, 20, 8, 20, -8], color: 'blue', size: 2 },
        },
      },
    },
  });
  s.ws.send(frame({ case: 'op', value: op }));
}

const finished = new Set<Student>();

process.on('message', (m: ToStudents) => {
  switch (m.type) {
    case 'connect':
      closing = false;
      finished.clear();
      connect(m.url, m.students, m.board);
      return;
    case 'write':
      write(m.startAtUs, m.gapMs, m.classSize, m.seconds, m.arrivals, m.run);
      return;
    case 'expect':
      expected = m.broadcasts;
      checkDone();
      return;
    case 'close': {
      closing = true;
      for (const t of timers.values()) clearTimeout(t);
      timers.clear();
      let open = students.length;
      if (open === 0) post({ type: 'closed' });
      for (const s of students) {
        s.ws.once('close', () => {
          if (--open === 0) post({ type: 'closed' });
        });
        s.ws.close(1000, 'bye');
      }
      return;
    }
    case 'exit':
      process.exit(0);
  }
});
post({ type: 'started' });
