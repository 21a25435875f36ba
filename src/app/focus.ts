// The process's one focus controller, its start-up, and the small pieces of
// room entry that belong to focus: what this device can do (sent with the
// join) and the rejoin token of each subject.

import { useSyncExternalStore } from 'react';
import type { ApolloClient } from '@apollo/client';
import {
  FOCUS_CAPABILITIES,
  type FocusBridge,
  type FocusCapability,
  type FocusReport,
  type FocusView,
} from '@moravine/classroom-kit/logic/focus';
import { REPORT_FOCUS_STATE } from '../api';
import { classifyFocusFailure, FocusController, type FocusSendFailure } from '../lib/focus-controller';
import { focusBridge as shellBridge } from '../lib/shell';
import { pageFocusBridge } from '../lib/web-focus';

/** Sending before start-up installed the GraphQL client: retried like a lost network. */
export class NoClientYet extends Error {
  constructor() {
    super('chưa có Apollo');
    this.name = 'NoClientYet';
  }
}

const isCapability = (c: string): c is FocusCapability => (FOCUS_CAPABILITIES as readonly string[]).includes(c);

/** The shell's bridge as the controller's port: unknown capability names are left out. */
export function appFocusBridge(shell: NonNullable<typeof shellBridge>): FocusBridge {
  return {
    capabilities: async () => (await shell.capabilities()).filter(isCapability),
    lock: () => shell.lock(),
    unlock: () => shell.unlock(),
    setCaptureBlock: (on) => shell.setCaptureBlock(on),
    subscribe: (listener) => shell.subscribe(listener),
  };
}

const bridge: FocusBridge = shellBridge ? appFocusBridge(shellBridge) : pageFocusBridge();

let apollo: ApolloClient | null = null;

/** The mutation's variables: every absent field sent as null. */
export function reportInputOf(sessionId: string, r: FocusReport) {
  return {
    sessionId,
    state: r.state ?? null,
    event: r.event ?? null,
    reason: r.reason ?? null,
    occurredAt: r.occurredAt ?? null,
  };
}

export async function sendFocusReport(client: ApolloClient | null, sessionId: string, report: FocusReport): Promise<unknown> {
  if (!client) throw new NoClientYet();
  const r = await client.mutate({ mutation: REPORT_FOCUS_STATE, variables: { input: reportInputOf(sessionId, report) } });
  return r.data?.reportFocusState;
}

export const classifyAppFocusFailure = (e: unknown): FocusSendFailure =>
  e instanceof NoClientYet ? 'network' : classifyFocusFailure(e);

export const focus = new FocusController({
  bridge,
  report: (sessionId, report) => sendFocusReport(apollo, sessionId, report),
  classify: classifyAppFocusFailure,
});

/**
 * Once at start-up. Unlocking first gives back a machine a reloaded page
 * left locked, and starts delivering reports left from an earlier run.
 */
export function installFocus(client: ApolloClient): FocusController {
  apollo = client;
  void focus.unlockAll();
  return focus;
}

const subscribeView = (onChange: () => void) => focus.subscribe(onChange);
const currentView = () => focus.view();

export function useFocusView(): FocusView {
  return useSyncExternalStore(subscribeView, currentView, currentView);
}

let capabilities: Promise<FocusCapability[]> | null = null;

/** What this device can do, asked once per process; sent with every join. */
export function appCapabilities(b: FocusBridge = bridge): Promise<FocusCapability[]> {
  capabilities ??= b.capabilities().then(
    (c) => [...c],
    () => [],
  );
  return capabilities;
}

// In process memory only: a rejoin after a short drop, not after a restart.
const rejoinTokens = new Map<string, string>();

export function rejoinTokenFor(subjectId: string): string | null {
  return rejoinTokens.get(subjectId) ?? null;
}

export function rememberRejoinToken(subjectId: string, token: string | null | undefined): void {
  if (token) rejoinTokens.set(subjectId, token);
}
