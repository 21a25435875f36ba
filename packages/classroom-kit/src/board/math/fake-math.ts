// A scripted formula module for engine tests: sessions whose LaTeX is the
// committed part plus the typed keys, an undo history that records the
// commit of typed keys as its own step, and switches for a dead session,
// a failed opening and a refused command.

import type { LayoutOptions, TypingContext } from './api';
import type { EditChip, EditCommand, EditOutput } from './edit-record';
import type { EditSnapshot } from './edit';
import { mathFail, mathOk, type MathResult } from './ops';
import type { MathRuntimeHooks, MathSessionLike } from './mathedit-effects';
import type { MathUnsaved } from './mathedit';
import type { UnsavedStore } from './mathedit-effects';

interface Step {
  done: string;
  pending: string;
  cursor: number;
}

/** Width of one LaTeX character in em. */
const CHAR_EM = 0.5;

export class FakeSession implements MathSessionLike {
  alive = true;
  /** The next command traps and the session dies. */
  trapNext = false;
  readonly commands: EditCommand[] = [];
  closed = false;
  /** The variant chips every output carries. */
  chips: EditChip[] = [];
  private s: Step;
  private readonly past: Step[] = [];
  private future: Step[] = [];
  private calc = false;

  constructor(
    latex: string,
    readonly size: number,
    readonly ctx: TypingContext,
  ) {
    this.s = { done: latex, pending: '', cursor: latex.length };
  }

  private push(next: Step): void {
    this.past.push(this.s);
    this.future = [];
    this.s = next;
  }

  /** Each \\square is drawn as an empty hole where its characters stand. */
  private holes(latex: string): EditOutput['layout']['slots'] {
    const em = CHAR_EM * this.size;
    return [...latex.matchAll(/\\square/g)].map((m, i) => ({ path: [i], kind: 'empty', x: Math.round(m.index * em), y: -Math.round(0.8 * this.size), w: Math.round(7 * em), h: this.size }));
  }

  output(flags: Partial<EditOutput> = {}): EditOutput {
    const latex = this.s.done + this.s.pending;
    return {
      latex,
      text: latex.replace(/\\square/g, '□'),
      layout: { unsupported: false, hasRaw: false, w: Math.round(latex.length * CHAR_EM * this.size), ascent: Math.round(0.8 * this.size), descent: Math.round(0.2 * this.size), size: this.size, snapDx: 0, snapDy: 0, hash: '0', items: [], stops: [], slots: this.holes(latex), chips: [] },
      cursor: [this.s.cursor],
      selection: null,
      pending: this.s.pending,
      underline: null,
      caret: null,
      chips: this.chips,
      tokenChips: [],
      ghost: null,
      hover: null,
      auto: false,
      exitText: false,
      done: false,
      tab: 0,
      notice: null,
      calc: this.calc ? { op: 'add', style: 'vn', flags: 0, places: 0, cells: [], current: 0, next: -1 } : null,
      ...flags,
    };
  }

  exec(c: EditCommand): MathResult<EditOutput> {
    if (!this.alive) return mathFail('no_session');
    if (this.trapNext) {
      this.alive = false;
      return mathFail('trap');
    }
    this.commands.push(c);
    const s = this.s;
    const commit = () => s.pending && this.push({ done: s.done + s.pending, pending: '', cursor: s.cursor });
    switch (c.cmd) {
      case 'key':
      case 'insertText':
        if (c.text === 'Home') {
          commit();
          this.s = { ...this.s, cursor: 0 };
        } else if (c.text === 'Enter') {
          commit();
          return mathOk(this.output({ done: true }));
        } else this.push({ ...s, pending: s.pending + c.text, cursor: s.cursor + c.text.length });
        break;
      case 'buildUp':
      case 'move':
        commit();
        break;
      case 'backspace':
        commit();
        this.push({ done: this.s.done.slice(0, -1), pending: '', cursor: Math.max(0, this.s.cursor - 1) });
        break;
      case 'setLatex':
        this.push({ done: c.latex, pending: '', cursor: c.latex.length });
        break;
      case 'paste':
        if (c.text.length > 1000) return mathFail('too_long');
        commit();
        this.push({ done: this.s.done + c.text, pending: '', cursor: this.s.cursor + c.text.length });
        break;
      case 'toColumn':
        commit();
        this.calc = true;
        break;
      case 'exitToText':
        commit();
        return mathOk(this.output({ exitText: true }));
      case 'hitTest':
        this.s = { ...s, cursor: c.x };
        break;
      case 'undo': {
        const prev = this.past.pop();
        if (prev) {
          this.future.push(this.s);
          this.s = prev;
        }
        break;
      }
      case 'redo': {
        const next = this.future.pop();
        if (next) {
          this.past.push(this.s);
          this.s = next;
        }
        break;
      }
      default:
        break;
    }
    return mathOk(this.output());
  }

  snapshot(): EditSnapshot {
    return { latex: this.s.done + this.s.pending, text: this.s.done + this.s.pending, pending: this.s.pending };
  }

  close(): void {
    this.closed = true;
    this.alive = false;
  }
}

export class FakeMath implements MathRuntimeHooks {
  isReady = true;
  requested = 0;
  /** The next openings fail. */
  failOpen = false;
  readonly sessions: FakeSession[] = [];
  private readyCbs = new Set<() => void>();
  private failedCbs = new Set<() => void>();

  get last(): FakeSession {
    return this.sessions[this.sessions.length - 1]!;
  }

  ready = (): boolean => this.isReady;
  request = (): void => void this.requested++;
  onReady = (cb: () => void) => (this.readyCbs.add(cb), () => void this.readyCbs.delete(cb));
  onFailed = (cb: () => void) => (this.failedCbs.add(cb), () => void this.failedCbs.delete(cb));

  failForGood(): void {
    for (const cb of [...this.failedCbs]) cb();
  }

  becomeReady(): void {
    this.isReady = true;
    for (const cb of [...this.readyCbs]) cb();
  }

  open = (ctx: TypingContext, latex: string, layout: LayoutOptions) => {
    if (this.failOpen) return mathFail('trap');
    const s = new FakeSession(latex, layout.size ?? 45_000, ctx);
    this.sessions.push(s);
    return mathOk({ session: s as MathSessionLike, output: s.output() });
  };

  textOf = (latex: string): string => latex;

  /** Whether each classification was asked as formula input. */
  readonly classified: boolean[] = [];

  classify = (text: string, _html: string, _ctx: TypingContext, inFormula: boolean) => {
    this.classified.push(inFormula);
    return mathOk({ hasMath: text.includes('$'), runs: text.split(/(\$[^$]*\$)/).filter(Boolean).map((t) => (t.startsWith('$') ? { kind: 'math' as const, text: t.slice(1, -1) } : { kind: 'text' as const, text: t })) });
  };
}

/** A durable store in memory that outlives an engine. */
export function memoryStore(): UnsavedStore & { list: MathUnsaved[] } {
  const st = {
    list: [] as MathUnsaved[],
    load: () => st.list.map((u) => ({ ...u })),
    save: (l: readonly MathUnsaved[]) => void (st.list = l.map((u) => ({ ...u }))),
  };
  return st;
}
