// The formula box over a real editor session of the formula module, with a
// stand-in for the board engine and an in-memory template store. The page's
// query picks the level (`band`), the touch sheet (`sheet=1`), the language
// and an existing formula to edit (`latex`).

import { useEffect, useMemo, useRef, useState } from 'react';
import { MathBox, type MathBoxHost, type MathBoxState, type MathNoticeKind, type MathUiLevel } from '@moravine/classroom-kit/board/math/box';
import { MathEditSession, type EditOutput } from '@moravine/classroom-kit/board/math/edit';
import { mathReady, requestMath } from '@moravine/classroom-kit/board/math/runtime';
import { setMathTemplateBackend, type MathTemplate, type MathTemplateBackend } from '@moravine/classroom-kit/board/math/templates';

export interface MathBoxLab {
  latex(): string;
  calc(): string | null;
  calls: string[];
}

declare global {
  interface Window {
    mathBoxLab?: MathBoxLab;
  }
}

const GRADE: Record<MathUiLevel, number> = { G1_2: 2, G3_5: 4, G6_12: 9 };

// Refuses as the school server does for the reasons a lab test can reach.
function memoryTemplates(): MathTemplateBackend {
  const list: MathTemplate[] = [];
  let n = 0;
  return {
    list: async () => [...list],
    save: async (t) => {
      if (t.shortcut && list.some((x) => x.shortcut === t.shortcut)) return { ok: false, reason: 'SHORTCUT_TAKEN' };
      const saved = { id: `lab-${++n}`, name: t.name, shortcut: t.shortcut, latex: t.latex };
      list.unshift(saved);
      return { ok: true, template: saved };
    },
    remove: async (id) => {
      const at = list.findIndex((x) => x.id === id);
      if (at >= 0) list.splice(at, 1);
      return at >= 0;
    },
  };
}

function LabBox({ band, sheet, language, start }: { band: MathUiLevel; sheet: boolean; language: 'vi' | 'en'; start: string }) {
  const [frameEl, setFrameEl] = useState<HTMLDivElement | null>(null);
  const [open, setOpen] = useState(true);
  const ctx = useMemo(() => ({ grade: GRADE[band], family: 'MATH' as const, label: 'Toán', language }), [band, language]);
  const [opened] = useState(() => {
    const r = MathEditSession.open(ctx, start, { showSlots: true });
    if (!r.ok) throw new Error(`no session: ${r.reason}`);
    return r.value;
  });
  const session = opened.session;
  const [output, setOutput] = useState<EditOutput>(opened.output);
  const rejected = useRef<string | null>(null);
  const calls = useRef<string[]>([]);
  const state = useRef<MathBoxState>({ id: 'f1', isNew: start === '', inText: false, canDelete: start !== '', unsaved: false });
  const host: MathBoxHost = useMemo(() => {
    const done = (what: string) => {
      calls.current.push(what);
      setOpen(false);
    };
    return {
      mathExec: (cmd) => {
        const r = session.exec(cmd);
        if (!r.ok) {
          rejected.current = r.reason;
          return null;
        }
        rejected.current = null;
        setOutput(r.value);
        return r.value;
      },
      mathRejected: () => rejected.current,
      mathUndoStep: (dir) => {
        const r = session.exec({ cmd: dir < 0 ? 'undo' : 'redo' });
        if (r.ok) setOutput(r.value);
      },
      finishMath: () => done('finish'),
      cancelMath: () => done('cancel'),
      deleteEditingMath: () => done('delete'),
      noteMath: (k: MathNoticeKind) => void calls.current.push(`note:${k}`),
      mathGrade: () => ctx.grade,
      mathFamily: () => ctx.family,
      typingNow: () => ({ language, label: ctx.label }),
      getState: () => state.current,
    };
  }, [session, ctx, language]);
  useEffect(() => {
    window.mathBoxLab = { latex: () => session.snapshot().latex, calc: () => output.calc?.op ?? null, calls: calls.current };
  });
  return (
    <div data-room-frame style={{ position: 'relative', height: 720 }}>
      <div
        ref={setFrameEl}
        tabIndex={-1}
        data-testid="lab-board"
        style={{ position: 'absolute', inset: 0, border: '1px solid var(--color-border)' }}
      >
        <button type="button" data-testid="outside">Outside</button>
      </div>
      {open && frameEl && (
        <MathBox host={host} output={output} student band={band} sheet={sheet} inline={false} frame={frameEl} api={{}} css="#1f2a44" dock="right" />
      )}
      {!open && <p data-testid="math-box-closed">{calls.current.join(' ')}</p>}
    </div>
  );
}

export function MathBoxSection() {
  const q = new URLSearchParams(location.search);
  const band = (q.get('band') as MathUiLevel | null) ?? 'G6_12';
  const [ready, setReady] = useState(false);
  useEffect(() => {
    setMathTemplateBackend(memoryTemplates());
    void requestMath().then(() => setReady(mathReady()));
    return () => setMathTemplateBackend(null);
  }, []);
  if (!ready) return <p>…</p>;
  return <LabBox band={band} sheet={q.get('sheet') === '1'} language={q.get('lang') === 'en' ? 'en' : 'vi'} start={q.get('latex') ?? ''} />;
}
