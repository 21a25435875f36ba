import { describe, expect, it, vi } from 'vitest';
import type { ApolloClient } from '@apollo/client';
import { NetworkFailure } from '../lib/errors';
import {
  appCapabilities,
  appFocusBridge,
  classifyAppFocusFailure,
  NoClientYet,
  rejoinTokenFor,
  rememberRejoinToken,
  reportInputOf,
  sendFocusReport,
} from './focus';

describe('sending a report', () => {
  it('sends every field, absent ones as null, and hands back the answer', async () => {
    const mutate = vi.fn(async () => ({ data: { reportFocusState: false } }));
    const answer = await sendFocusReport({ mutate } as unknown as ApolloClient, 's1', { state: 'LOST', event: 'LEFT_APP' });
    expect(answer).toBe(false);
    expect((mutate.mock.calls[0] as unknown as [{ variables: unknown }])[0].variables).toEqual({
      input: { sessionId: 's1', state: 'LOST', event: 'LEFT_APP', reason: null, occurredAt: null },
    });
    expect(reportInputOf('s', {})).toEqual({ sessionId: 's', state: null, event: null, reason: null, occurredAt: null });
  });

  it('before start-up installed the client it fails as a network failure, so it is retried', async () => {
    const e = await sendFocusReport(null, 's1', { state: 'LOCKING' }).catch((x: unknown) => x);
    expect(e).toBeInstanceOf(NoClientYet);
    expect((e as Error).message).toBe('chưa có Apollo');
    expect(classifyAppFocusFailure(e)).toBe('network');
    expect(classifyAppFocusFailure(new NetworkFailure('x'))).toBe('network');
    expect(classifyAppFocusFailure({ errors: [{ message: 'x', extensions: { code: 'FORBIDDEN' } }] })).toBe('refused');
  });
});

describe('the device', () => {
  it('leaves out capability names the controller does not know', async () => {
    const shell = { capabilities: async () => ['FOCUS_LOCK', 'PIN_WINDOW'], lock: vi.fn(), unlock: vi.fn(), setCaptureBlock: vi.fn(), subscribe: vi.fn() };
    expect(await appFocusBridge(shell as never).capabilities()).toEqual(['FOCUS_LOCK']);
  });

  it('asks for the capabilities once per process, an empty list when that fails', async () => {
    const capabilities = vi.fn(async () => Promise.reject(new Error('no plugin')));
    const b = { capabilities } as never;
    expect(await appCapabilities(b)).toEqual([]);
    expect(await appCapabilities(b)).toEqual([]);
    expect(capabilities).toHaveBeenCalledTimes(1);
  });
});

it('keeps the latest non-empty rejoin token per subject', () => {
  expect(rejoinTokenFor('sub-a')).toBeNull();
  rememberRejoinToken('sub-a', 'rj-1');
  rememberRejoinToken('sub-a', '');
  rememberRejoinToken('sub-a', null);
  rememberRejoinToken('sub-b', 'rj-2');
  expect([rejoinTokenFor('sub-a'), rejoinTokenFor('sub-b')]).toEqual(['rj-1', 'rj-2']);
});
