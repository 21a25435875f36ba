// Join links beyond the happy road: where each role's link leads, a locked
// account, a partner's lesson, and a device guessing tokens.

import { describe, expect, it } from 'vitest';
import { REDEEM_JOIN_LINK } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { joinSeed } from '../testing/join-seed';
import { useTestServer } from '../testing/use-server';
import { JOIN_FAILS_MAX } from './auth';
import { gql, ok } from './testing';

let server: SchoolServer;
useTestServer((s) => (server = s));

const NOW = Date.parse('2026-03-10T05:00:00Z');
const MAC = { label: 'MacBook của em', platform: 'MACOS' } as const;
const redeem = (token: string, device = 'dev-join') => gql(server, REDEEM_JOIN_LINK, { token, device: MAC }, { device });

async function seedAt(now: number) {
  // Frozen: times laid out at reset and read later must not drift apart on a busy machine.
  await control(server, 'reset', { seed: joinSeed(), now: NOW, frozen: true });
  if (now !== NOW) await control(server, 'clock', { now });
}

describe('where a redeemed link leads', () => {
  it.each([
    ['a student', 's-binh-toan12-link-ok', NOW, 'LOBBY'],
    ['a teacher once the lesson has begun', 's-lan-toan12-link-staff', NOW, 'CLASS'],
    ['a teacher before it begins', 's-lan-toan12-link-staff', NOW - 20 * 60_000, 'PREP'],
  ])('%s: %s', async (_who, token, now, destination) => {
    await seedAt(now);
    expect((await ok(server, REDEEM_JOIN_LINK, { token, device: MAC }, { device: 'dev-join' })).redeemJoinLink.destination).toBe(destination);
  });

  it('names the partner of a lesson a channel made', async () => {
    await seedAt(NOW);
    const r = (await ok(server, REDEEM_JOIN_LINK, { token: 's-huy-toan4b-link-partner', device: MAC }, { device: 'dev-join' })).redeemJoinLink;
    expect(r.target).toMatchObject({ channelName: 'Học viện Sao Mai', subjectName: 'Toán', className: '4B' });
  });
});

describe('refused links', () => {
  it.each([
    ['a locked account', 's-giang-toan12-link-locked', 'ACCOUNT_LOCKED', null],
    ['a link three hours early', 's-chi-toan12-link-far', 'LINK_NOT_YET_VALID', NOW + 180 * 60_000],
  ])('%s: %s', async (_what, token, reason, validFrom) => {
    await seedAt(NOW);
    const e = (await redeem(token)).errors![0]!;
    expect(e.extensions).toMatchObject({ code: 'FORBIDDEN', reason, target: { subjectName: 'Toán', className: '3A' } });
    expect(e.extensions!.validFrom ?? null).toBe(validFrom === null ? null : new Date(validFrom).toISOString());
  });

  it('a device that keeps guessing is held off, even for a good link; others are not', async () => {
    await seedAt(NOW);
    for (let i = 0; i < JOIN_FAILS_MAX; i++) {
      expect((await redeem(`s-doan-bua-lien-ket-${i}`)).errors![0]!.extensions).toMatchObject({ code: 'NOT_FOUND', reason: 'LINK_INVALID' });
    }
    const held = (await redeem('s-binh-toan12-link-ok')).errors![0]!;
    expect(held.extensions).toMatchObject({ code: 'RATE_LIMITED', reason: 'RATE_LIMITED' });
    expect(held.extensions).not.toHaveProperty('target');
    expect((await redeem('s-binh-toan12-link-ok', 'dev-other')).data?.redeemJoinLink.destination).toBe('LOBBY');
    // The refusals age out.
    await control(server, 'clock', { advanceMs: 10 * 60_000 + 1 });
    expect((await redeem('s-binh-toan12-link-ok')).data?.redeemJoinLink.destination).toBe('LOBBY');
  });
});
