// The toast slot's arbiter as a table: each row a list of events from the
// start and the sources shown, in order, as each toast runs out.
import { describe, expect, it } from 'vitest';
import { DEFAULT_TOAST_MS, LONG_TOAST_MS, SLOT_START, slotStep, toastMs, type SlotEvent, type SlotState } from './toast-slot';

/** Runs the events, then lets every toast run out: the sources in the order shown. */
function shownAfter(events: SlotEvent[]): string[] {
  const seen: string[] = [];
  let s: SlotState = SLOT_START;
  const note = (next: SlotState) => {
    if (next.shown && next.shown !== s.shown) seen.push(next.shown.source === 'toast' ? `toast:${String(next.shown.spec?.text)}` : next.shown.source);
    s = next;
  };
  for (const e of events) note(slotStep(s, e.kind === 'expire' ? { kind: 'expire', id: s.shown?.id ?? -1 } : e));
  for (let i = 0; i < 10 && s.shown; i++) note(slotStep(s, { kind: 'expire', id: s.shown.id }));
  return seen;
}

const push = (text: string): SlotEvent => ({ kind: 'push', spec: { text } });
const expire: SlotEvent = { kind: 'expire', id: 0 };

describe('the toast slot', () => {
  it.each<[string, SlotEvent[], string[]]>([
    ['the welcome on the first connection only', [{ kind: 'connected' }, expire, { kind: 'connected' }], ['welcome']],
    ['the join band saying "joined" takes the welcome', [{ kind: 'joinBand', joined: true }, { kind: 'connected' }], []],
    ['the watermark waits for the welcome, then shows', [{ kind: 'watermark' }, { kind: 'connected' }], ['welcome', 'watermark']],
    ['a skipped welcome still lets the watermark through', [{ kind: 'joinBand', joined: true }, { kind: 'watermark' }, { kind: 'connected' }], ['watermark']],
    ['the watermark never shows before the room connected', [{ kind: 'watermark' }], []],
    ['a toast handed in wins, the welcome follows it', [push('a'), { kind: 'connected' }], ['toast:a', 'welcome']],
    ['a toast handed in cuts the welcome short', [{ kind: 'connected' }, push('b')], ['welcome', 'toast:b']],
    ['a newer toast replaces the current one', [push('a'), push('b')], ['toast:a', 'toast:b']],
    [
      'a media failure waits for the welcome and the watermark, then the weak network',
      [{ kind: 'watermark' }, { kind: 'connected' }, { kind: 'weak', step: 1 }, { kind: 'netFail', key: 'cam-1', netKind: 'cam' }],
      ['welcome', 'watermark', 'netFail', 'weak'],
    ],
    ['one toast per failure key and per weak step', [{ kind: 'connected' }, expire, { kind: 'netFail', key: 'k', netKind: 'mic' }, expire, { kind: 'netFail', key: 'k', netKind: 'mic' }, { kind: 'weak', step: 2 }, expire, { kind: 'weak', step: 2 }], ['welcome', 'netFail', 'weak']],
    ['only the last failure waits', [push('a'), { kind: 'netFail', key: 'k1', netKind: 'mic' }, { kind: 'netFail', key: 'k2', netKind: 'cam' }], ['toast:a', 'netFail']],
  ])('%s', (_, events, want) => {
    expect(shownAfter(events)).toEqual(want);
  });

  it('an expiry of a toast that is gone changes nothing', () => {
    const a = slotStep(SLOT_START, push('a'));
    const b = slotStep(a, push('b'));
    expect(slotStep(b, { kind: 'expire', id: a.shown!.id })).toBe(b);
  });

  it('durations: explicit, long, default; the welcome 3.2 s, the watermark long', () => {
    expect([toastMs({}), toastMs({ long: true }), toastMs({ long: true, ms: 8_000 })]).toEqual([DEFAULT_TOAST_MS, LONG_TOAST_MS, 8_000]);
    const w = slotStep(slotStep(SLOT_START, { kind: 'watermark' }), { kind: 'connected' });
    expect(w.shown?.ms).toBe(DEFAULT_TOAST_MS);
    expect(slotStep(w, { kind: 'expire', id: w.shown!.id }).shown?.ms).toBe(LONG_TOAST_MS);
  });
});
