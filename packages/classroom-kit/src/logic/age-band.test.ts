import { describe, expect, it } from 'vitest';
import { ageBandOf, bandRules, dockFor, hasTileMenu, keysFor, reactionsFor, type BandColumn } from './age-band';
import type { AgeBand } from '../room/props';

describe('ageBandOf', () => {
  it.each([
    [null, 'KID'],
    [undefined, 'KID'],
    [0, 'KID'],
    [-2, 'KID'],
    [1, 'LITTLE'],
    [3, 'LITTLE'],
    [4, 'KID'],
    [6, 'KID'],
    [7, 'TEEN'],
    [9, 'TEEN'],
    [10, 'SENIOR'],
    [12, 'SENIOR'],
  ])('grade %s → %s', (grade, band) => {
    expect(ageBandOf(grade)).toBe(band);
  });
});

const band = (c: BandColumn): AgeBand | undefined => (c === 'absent' ? undefined : c);

describe('per band', () => {
  // band, reactions, tile menu, keys, icon-only media, speaking label, chat kept with neither chat nor direct thread
  it.each([
    ['LITTLE', ['THUMBS_UP', 'CLAP', 'HEART', 'SMILE'], false, false, false, true, false],
    ['KID', ['THUMBS_UP', 'CLAP', 'HEART', 'SMILE', 'WOW'], true, true, false, false, false],
    ['TEEN', ['THUMBS_UP', 'CLAP', 'HEART', 'SMILE', 'WOW', 'THINKING'], true, true, true, false, true],
    ['SENIOR', ['THUMBS_UP', 'CLAP', 'HEART', 'SMILE', 'WOW', 'THINKING'], true, true, true, false, true],
    ['absent', ['THUMBS_UP', 'CLAP', 'HEART', 'SMILE', 'WOW', 'THINKING'], true, true, false, false, true],
  ] as const)('%s', (c, reactions, menu, keys, iconOnly, speaking, quietChat) => {
    const b = band(c);
    expect(reactionsFor(b)).toEqual(reactions);
    expect(hasTileMenu(b)).toBe(menu);
    expect(keysFor(b)).toBe(keys);
    expect(bandRules(b).mediaIconOnly).toBe(iconOnly);
    expect(bandRules(b).speakingLabel).toBe(speaking);
    expect(dockFor(b, { chatEnabled: false, hasDirect: false, share: false }).includes('chat')).toBe(quietChat);
  });

  it('an absent band is not the band of an unknown grade', () => {
    expect(reactionsFor(undefined)).not.toEqual(reactionsFor(ageBandOf(null)));
  });
});

describe('dockFor', () => {
  const none = { chatEnabled: false, hasDirect: false, share: false };
  it.each([
    ['LITTLE', none, ['mic', 'cam', 'hand', 'reactions', 'leave']],
    ['LITTLE', { ...none, chatEnabled: true }, ['mic', 'cam', 'hand', 'reactions', 'chat', 'leave']],
    ['KID', { ...none, hasDirect: true }, ['mic', 'cam', 'hand', 'reactions', 'chat', 'leave']],
    ['KID', { ...none, share: true }, ['mic', 'cam', 'hand', 'reactions', 'share', 'leave']],
    ['TEEN', none, ['mic', 'cam', 'hand', 'reactions', 'chat', 'leave']],
    ['SENIOR', { ...none, share: true }, ['mic', 'cam', 'hand', 'reactions', 'chat', 'share', 'leave']],
    ['absent', none, ['mic', 'cam', 'hand', 'reactions', 'chat', 'leave']],
  ] as const)('%s %j', (c, ask, plan) => {
    expect(dockFor(band(c), ask)).toEqual(plan);
  });
});
