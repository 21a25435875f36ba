// An editor session in the engine, tied to the runtime epoch it was opened
// in: after a rebuild or an eviction it is dead and answers not-ok, while
// snapshot() still gives the last formula.

import { Reader } from '../core/wire';
import { currentMathRuntime, decodeReply, DEFAULT_MATH_SIZE, flagsOf, run, writeCtx, type LayoutOptions, type TypingContext } from './api';
import { capPaste } from './clip';
import { readEditOutput, writeCommand, type EditCommand, type EditOutput } from './edit-record';
import type { MathRuntime } from './instance';
import { OP, mathFail, mathOk, type MathResult } from './ops';

export type { EditCommand, EditOutput } from './edit-record';

export interface EditSnapshot {
  latex: string;
  text: string;
  pending: string;
}

const BROKEN = 'board-math: kết quả bộ soạn hỏng';

export class MathEditSession {
  private alive_ = true;
  private last: EditSnapshot;

  private constructor(
    private readonly handle: number,
    private readonly epoch: number,
    private readonly runtime: () => MathRuntime | null,
    first: EditOutput,
  ) {
    this.last = { latex: first.latex, text: first.text, pending: first.pending };
  }

  /** A new session and its first output. */
  static open(
    ctx: TypingContext,
    latex: string,
    options: LayoutOptions = {},
    runtime: () => MathRuntime | null = currentMathRuntime,
  ): MathResult<{ session: MathEditSession; output: EditOutput }> {
    const rt = runtime();
    if (!rt) return mathFail('not_loaded');
    const epoch = rt.epoch;
    const res = run(OP.EDIT_OPEN, (w) =>
      writeCtx(w, ctx)
        .i32(Math.round(options.size ?? DEFAULT_MATH_SIZE))
        .u8(flagsOf(options))
        .str(latex),
    );
    const opened = decoded(res, (r) => ({ handle: r.u32(), output: readEditOutput(r) }));
    if (!opened.ok) return opened;
    const session = new MathEditSession(opened.value.handle, epoch, runtime, opened.value.output);
    return mathOk({ session, output: opened.value.output });
  }

  /** Open and in the epoch it was opened in. */
  get alive(): boolean {
    if (this.alive_ && this.runtime()?.epoch !== this.epoch) this.alive_ = false;
    return this.alive_;
  }

  exec(command: EditCommand): MathResult<EditOutput> {
    const c = command.cmd === 'paste' ? { ...command, ...capPaste(command.text, command.html) } : command;
    return this.output(OP.EDIT_EXEC, (w) => writeCommand(w.u32(this.handle), c));
  }

  refresh(): MathResult<EditOutput> {
    return this.output(OP.EDIT_OUTPUT, (w) => w.u32(this.handle));
  }

  variables(): MathResult<string[]> {
    return this.checked(OP.EDIT_VARIABLES, (w) => w.u32(this.handle), (r) => r.strs());
  }

  substitute(values: readonly [string, string][]): MathResult<string> {
    return this.checked(
      OP.EDIT_SUBSTITUTE,
      (w) => {
        w.u32(this.handle).u32(values.length);
        for (const [name, value] of values) w.str(name).str(value);
      },
      (r) => r.str(),
    );
  }

  snapshot(): EditSnapshot {
    return { ...this.last };
  }

  /** Safe to repeat; the engine is told only while the session lives in its epoch. */
  close(): void {
    if (this.alive) run(OP.EDIT_CLOSE, (w) => w.u32(this.handle));
    this.alive_ = false;
  }

  /** A new session from the last formula. */
  reopen(ctx: TypingContext, options: LayoutOptions = {}): MathResult<{ session: MathEditSession; output: EditOutput }> {
    this.close();
    return MathEditSession.open(ctx, this.last.latex, options, this.runtime);
  }

  private output(op: number, write: Parameters<typeof run>[1]): MathResult<EditOutput> {
    const res = this.checked(op, write, readEditOutput);
    if (res.ok) this.last = { latex: res.value.latex, text: res.value.text, pending: res.value.pending };
    return res;
  }

  private checked<T>(op: number, write: Parameters<typeof run>[1], read: (r: Reader) => T): MathResult<T> {
    if (!this.alive) return mathFail('no_session');
    const res = decoded(run(op, write), read);
    if (!res.ok && (res.reason === 'no_session' || res.reason === 'trap')) this.alive_ = false;
    return res;
  }
}

function decoded<T>(res: MathResult<Reader>, read: (r: Reader) => T): MathResult<T> {
  const out = decodeReply(res, read);
  if (res.ok && !out.ok) console.warn(BROKEN);
  return out;
}
