import { describe, expect, it } from 'vitest';
import { audiencePlan, DEFAULT_AUDIENCE, type AudienceState } from './audience';

const remotes = ['t1', 'staff:t1', 'cam:t1', 'kid'];
const own = ['mic1', 'cam1', 'scr1'];
const state = (s: Partial<AudienceState>): AudienceState => ({ ...DEFAULT_AUDIENCE, staff: new Set(['t1']), ...s });
const allowed = (plan: ReturnType<typeof audiencePlan>, who: string) => {
  if (plan.allowAll) return 'all';
  const p = plan.permissions.find((x) => x.participantIdentity === who);
  return p ? (p.allowAll ? 'all' : [...p.allowedTrackSids].sort()) : 'nothing';
};

describe('audiencePlan', () => {
  it('no rule: everyone receives everything', () => {
    expect(audiencePlan(DEFAULT_AUDIENCE, ['t1', 'kid'], own, 'cam1')).toEqual({ allowAll: true });
  });

  it.each([
    ['peer cameras off', state({ peerCams: false }), ['t1', 'kid', 'staff:t1', 'cam:t1'], { t1: 'all', 'staff:t1': 'all', 'cam:t1': ['cam1'], kid: ['mic1', 'scr1'] }],
    [
      'a screen not yet shown',
      state({ screen: { trackId: 'scr1', open: false } }),
      ['t1', 'kid'],
      { t1: 'all', kid: ['cam1', 'mic1'] },
    ],
    [
      'a screen not shown with peer cameras off',
      state({ screen: { trackId: 'scr1', open: false }, peerCams: false }),
      ['t1', 'kid'],
      { t1: 'all', kid: ['mic1'] },
    ],
    ['a shown screen goes to everyone', state({ screen: { trackId: 'scr1', open: true } }), ['t1', 'kid'], { t1: 'all', kid: 'all' }],
    ['a camera viewer alone makes a list', state({}), remotes, { t1: 'all', 'staff:t1': 'all', 'cam:t1': ['cam1'], kid: ['cam1', 'mic1', 'scr1'] }],
  ])('%s', (_, s, who, want) => {
    const plan = audiencePlan(s, who, own, 'cam1');
    expect(Object.fromEntries(who.map((id) => [id, allowed(plan, id)]))).toEqual(want);
  });

  it('is a list before the guarded track exists, so a later track is not in it', () => {
    const plan = audiencePlan(state({ peerCams: false }), ['kid'], ['mic1'], null);
    expect(plan).toEqual({ allowAll: false, permissions: [{ participantIdentity: 'kid', allowAll: false, allowedTrackSids: ['mic1'] }] });
  });
});
