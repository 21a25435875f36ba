// The reading of a frame trace, on small hand-made traces: which task and
// which presented frame carry a mark, and what a span between two marks ran.
//
//   node --test tests/bench/frame-trace.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { marksInFrames, spansInFrames } from './frame-trace.mjs';

const PID = 7;
const MAIN = 1;
const COMPOSITOR = 2;
const thread = { ph: 'M', name: 'thread_name', pid: PID, tid: MAIN, args: { name: 'CrRendererMain' } };
const task = (ts, dur, tid = MAIN) => ({ ph: 'X', name: 'ThreadControllerImpl::RunTask', cat: 'toplevel', pid: PID, tid, ts, dur });
const mark = (name, ts) => ({ ph: 'I', name, cat: 'blink.user_timing', pid: PID, tid: MAIN, ts });
// One compositor frame: begin-frame at `begin`, its main-thread part, then presented (or not) at `end`.
const frame = (id, begin, main, end, state = 'STATE_PRESENTED_ALL') => {
  const at = (name, ph, ts, args) => ({ ph, name, cat: 'cc,benchmark,disabled-by-default-devtools.timeline.frame', pid: PID, tid: COMPOSITOR, ts, id2: { local: id }, ...(args ? { args } : {}) });
  return [
    at('PipelineReporter', 'b', begin, { frame_reporter: { state } }),
    at('SendBeginMainFrameToCommit', 'b', main[0]),
    at('SendBeginMainFrameToCommit', 'e', main[1]),
    at('PipelineReporter', 'e', end),
  ];
};

test('a mark: the task it ran in and the presented frame that carried it', async (t) => {
  const cases = [
    {
      name: 'a change in a presented frame',
      events: [thread, task(1_000, 12_000), mark('x:set', 5_000), ...frame('0x1', 500, [1_000, 13_000], 20_500)],
      want: [{ task: 12, latency: 20 }],
    },
    {
      name: 'a dropped frame carried nothing',
      events: [thread, task(1_000, 3_000), mark('x:set', 2_000), ...frame('0x1', 500, [1_000, 4_000], 17_000, 'STATE_DROPPED')],
      want: [{ task: 3, latency: null }],
    },
    {
      name: 'reporter ids come back: each mark finds its own frame',
      events: [
        thread,
        task(1_000, 2_000),
        task(18_000, 4_000),
        mark('x:set', 1_500),
        mark('x:set', 19_000),
        ...frame('0x1', 0, [1_000, 3_000], 16_700),
        ...frame('0x1', 16_700, [18_000, 22_000], 50_000),
      ],
      want: [
        { task: 2, latency: 16.7 },
        { task: 4, latency: 33.3 },
      ],
    },
    {
      name: "another thread's tasks and other marks do not count",
      events: [thread, task(0, 30_000, COMPOSITOR), task(1_000, 1_000), mark('y:set', 1_200), mark('x:set', 1_500), ...frame('0x1', 0, [1_000, 2_000], 10_000)],
      want: [{ task: 1, latency: 10 }],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const got = marksInFrames(c.events, 'x:set').map((r) => ({ task: r.task, latency: r.latency === null ? null : Math.round(r.latency * 10) / 10 }));
      assert.deepEqual(got, c.want);
    });
  }
});

test('a span: its longest task and its slowest presented frame', async (t) => {
  const cases = [
    {
      name: 'tasks reaching into the span count; frames begun in it',
      events: [
        thread,
        mark('s:from', 10_000),
        task(8_000, 4_000),
        task(20_000, 9_000),
        task(45_000, 30_000),
        mark('s:to', 40_000),
        ...frame('0x1', 9_000, [9_500, 9_800], 60_000),
        ...frame('0x2', 16_000, [20_000, 29_000], 38_000),
        ...frame('0x3', 33_000, [34_000, 35_000], 45_000),
      ],
      want: [{ longest: 9, latency: 22 }],
    },
    {
      name: 'nothing presented in the span',
      events: [thread, mark('s:from', 0), task(1_000, 2_000), mark('s:to', 5_000)],
      want: [{ longest: 2, latency: null }],
    },
    {
      name: 'each span ends at the next end mark; one left open is left out',
      events: [thread, mark('s:from', 0), task(1_000, 1_000), mark('s:to', 3_000), mark('s:from', 4_000), task(5_000, 2_000), mark('s:to', 8_000), mark('s:from', 9_000)],
      want: [
        { longest: 1, latency: null },
        { longest: 2, latency: null },
      ],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.deepEqual(spansInFrames(c.events, 's:from', 's:to'), c.want));
  }
});
