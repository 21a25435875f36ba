// A Chromium trace of a page's frames, read for what one change costs: the
// main-thread task it ran in, and the compositor frame that carried it from
// its begin-frame to the moment it was presented. Changes are found by their
// performance.mark names, which the trace carries on the trace's own clock.

/** The categories the reading below needs. */
export const FRAME_CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline.frame', 'blink.user_timing', 'toplevel'];

/** Starts tracing the page's renderer; `stop()` gives the events. */
export async function traceFrames(page) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: FRAME_CATEGORIES }, transferMode: 'ReportEvents' });
  return {
    stop: async () => {
      const done = new Promise((ok) => cdp.once('Tracing.tracingComplete', ok));
      await cdp.send('Tracing.end');
      await done;
      await cdp.detach();
      return events;
    },
  };
}

const PRESENTED = /^STATE_PRESENTED/;
const ms = (us) => us / 1000;

const marksOf = (events, prefix) =>
  events.filter((e) => e.cat === 'blink.user_timing' && e.name.startsWith(prefix) && (e.ph === 'R' || e.ph === 'I' || e.ph === 'n' || e.ph === 'b')).sort((a, b) => a.ts - b.ts);

/** The page's main thread: its tasks (`{ ts, dur }`, µs) and presented frames. */
function rendererOf(events, pid) {
  const main = events.find((e) => e.pid === pid && e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')?.tid;
  const tasks = events.filter((e) => e.pid === pid && e.tid === main && e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask').sort((a, b) => a.ts - b.ts);
  return { tasks, frames: presentedFrames(events, pid) };
}

/**
 * Each mark whose name starts with `prefix`, in trace order, as
 * `{ task, latency }` (ms): `task` is the length of the renderer main-thread
 * task the mark was made in (the change's own work with the rest of its
 * frame's: style, layout, paint, commit); `latency` is from the begin-frame
 * of the presented frame whose main-thread part holds the mark to its
 * presentation; either is null when the trace has none.
 */
export function marksInFrames(events, prefix) {
  const marks = marksOf(events, prefix);
  if (!marks.length) return [];
  const { tasks, frames } = rendererOf(events, marks[0].pid);
  return marks.map((m) => {
    const task = tasks.find((t) => t.ts <= m.ts && m.ts <= t.ts + t.dur);
    const frame = frames.find((f) => f.mainStart <= m.ts && m.ts <= f.mainEnd);
    return { task: task ? ms(task.dur) : null, latency: frame ? ms(frame.end - frame.begin) : null };
  });
}

/**
 * Each span from a `from` mark to the next `to` mark, as `{ longest,
 * latency }` (ms): the longest renderer main-thread task that ran in it, and
 * the longest begin-frame-to-presentation of the frames that began in it
 * (null when none was presented).
 */
export function spansInFrames(events, from, to) {
  const starts = marksOf(events, from);
  const ends = marksOf(events, to);
  if (!starts.length) return [];
  const { tasks, frames } = rendererOf(events, starts[0].pid);
  return starts.flatMap((s) => {
    const e = ends.find((x) => x.ts > s.ts);
    if (!e) return [];
    const inSpan = tasks.filter((t) => t.ts + t.dur > s.ts && t.ts < e.ts);
    const shown = frames.filter((f) => f.begin >= s.ts && f.begin < e.ts);
    return [
      {
        longest: ms(Math.max(0, ...inSpan.map((t) => t.dur))),
        latency: shown.length ? ms(Math.max(...shown.map((f) => f.end - f.begin))) : null,
      },
    ];
  });
}

/**
 * The renderer's presented compositor frames: `{ begin, mainStart, mainEnd,
 * end }` on the trace clock (µs). A frame's stages are async events that
 * share its reporter's id; the main-thread part runs from the begin-main-frame
 * sent to its commit.
 */
export function presentedFrames(events, pid) {
  // Reporter ids are reused: a frame is open from its reporter's begin to its end.
  const open = new Map();
  const done = [];
  const idOf = (e) => e.id2?.local ?? e.id;
  const mine = events.filter((e) => e.pid === pid && (e.name === 'PipelineReporter' || e.name === 'SendBeginMainFrameToCommit')).sort((a, b) => a.ts - b.ts);
  for (const e of mine) {
    const id = idOf(e);
    if (e.name === 'PipelineReporter' && e.ph === 'b') {
      open.set(id, { begin: e.ts, end: null, mainStart: null, mainEnd: null, presented: PRESENTED.test(e.args?.frame_reporter?.state ?? '') });
      continue;
    }
    const f = open.get(id);
    if (!f) continue;
    if (e.name === 'PipelineReporter') {
      f.end = e.ts;
      open.delete(id);
      done.push(f);
    } else if (e.ph === 'b') f.mainStart = e.ts;
    else if (e.ph === 'e') f.mainEnd = e.ts;
  }
  return done.filter((f) => f.presented && f.mainStart !== null && f.mainEnd !== null);
}
