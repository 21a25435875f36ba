import { describe, expect, it } from 'vitest';
import type { SpeakEvent } from '../../../room/props';
import { TURN_START, turnOnEvent, turnOnMic, turnOnTellTimer, type MicFacts, type TurnEffect, type TurnState } from './speak-turn';

type Step = { event: SpeakEvent; byBoard?: boolean } | { mic: MicFacts } | { timer: string };
const OFF: MicFacts = { live: false, problem: null };

/** Runs the steps, answering every effect in order as a short word. */
function run(steps: Step[], mic: MicFacts = OFF): { effects: string[]; state: TurnState } {
  let s = TURN_START;
  let now = mic;
  const out: string[] = [];
  const word = (e: TurnEffect) =>
    e.kind === 'tell' ? `${e.key}(${e.who})` : e.kind === 'report' ? `${e.status}${e.reason ? `:${e.reason}` : ''}` : e.kind === 'micWish' ? `wish:${e.on ? 'on' : 'off'}` : 'turnDone';
  for (const st of steps) {
    const r = 'event' in st ? turnOnEvent(s, st.event, { now: 1, byBoard: !!st.byBoard, who: 'Cô Lan', mic: now }) : 'mic' in st ? turnOnMic(s, (now = st.mic)) : turnOnTellTimer(s, st.timer);
    s = r.next;
    out.push(...r.effects.map(word));
  }
  return { effects: out, state: s };
}

const invited = (seq: number, turnId = 't1'): Step => ({ event: { kind: 'invited', turnId, from: 'u-gv', seq } });
const ended = (seq: number, turnId = 't1'): Step => ({ event: { kind: 'ended', turnId, seq } });
const LIVE: Step = { mic: { live: true, problem: null } };
const BLOCKED: Step = { mic: { live: false, problem: 'blocked' } };

describe('a speaking turn', () => {
  it.each<[string, Step[], string[]]>([
    ['invited, the mic comes up, ended', [invited(1), LIVE, ended(2)], ['wish:on', 'invitedToastWho(Cô Lan)', 'SPEAKING', 'wish:off', 'turnDone']],
    ['the mic is slow: told without the mic clause, once', [invited(1), { timer: 't1' }, LIVE, { timer: 't1' }], ['wish:on', 'invitedWho(Cô Lan)', 'SPEAKING']],
    ['failed, then spoke: SPEAKING follows FAILED and the end is said', [invited(1), BLOCKED, LIVE, ended(2)], ['wish:on', 'invitedWho(Cô Lan)', 'FAILED:MIC_BLOCKED', 'SPEAKING', 'wish:off', 'turnDone']],
    ['failed and ended without speaking: no "done"', [invited(1), { mic: { live: false, problem: 'none' } }, ended(2)], ['wish:on', 'invitedWho(Cô Lan)', 'FAILED:NO_MIC', 'wish:off']],
    ['each event once, by its sequence', [invited(1), invited(1), LIVE, ended(2), ended(2)], ['wish:on', 'invitedToastWho(Cô Lan)', 'SPEAKING', 'wish:off', 'turnDone']],
    ['an end made up for another turn changes nothing', [invited(1), ended(2, 't0')], ['wish:on']],
    ['an end with no invite still turns the mic wish off', [ended(1)], ['wish:off', 'turnDone']],
    ['invited by the board call: only the board speaks', [{ ...(invited(1) as { event: SpeakEvent }), byBoard: true }, LIVE, { timer: 't1' }], ['wish:on', 'SPEAKING']],
  ])('%s', (_n, steps, effects) => expect(run(steps).effects).toEqual(effects));

  it('an invitation with the mic already blocked is told at once and keeps the help band up', () => {
    const r = run([invited(1)], { live: false, problem: 'blocked' });
    expect(r.effects).toEqual(['wish:on', 'invitedWho(Cô Lan)', 'FAILED:MIC_BLOCKED']);
    expect(r.state.help).toBe('blocked');
  });

  it.each<[string, Step[], TurnState['help']]>([
    ['the problem clears', [invited(1), BLOCKED, { mic: OFF }], null],
    ['the turn ends', [invited(1), BLOCKED, ended(2)], null],
    ['the mic works', [invited(1), BLOCKED, LIVE], null],
    ['nothing changed', [invited(1), BLOCKED], 'blocked'],
  ])('the help band after %s', (_n, steps, help) => expect(run(steps).state.help).toBe(help));
});
