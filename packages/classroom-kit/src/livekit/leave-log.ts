// The SDK logs "publisher data channel … closed unexpectedly" as an error
// even when the student leaves on purpose. Within a short while after a leave
// this layer started, that one message goes to debug instead; any other time
// it stays an error.

import { getLogger, LoggerNames, LogLevel } from 'livekit-client';

export const LEAVE_GRACE_MS = 10_000;

const CLOSED_CHANNEL = /publisher data channel '[^']*' closed unexpectedly/;

let leavingAt = Number.NEGATIVE_INFINITY;

/** The next disconnect is the student's own. */
export function markLeaving(now: number = Date.now()): void {
  leavingAt = now;
}

export function isQuietLeaveError(message: unknown, now: number = Date.now()): boolean {
  return typeof message === 'string' && CLOSED_CHANNEL.test(message) && now - leavingAt >= 0 && now - leavingAt <= LEAVE_GRACE_MS;
}

interface WrappableLogger {
  methodFactory: (method: string, level: unknown, name: unknown) => (...args: unknown[]) => void;
  getLevel(): unknown;
  setLevel(level: never): void;
}

let installed = false;

/** Wraps the SDK's loggers once; safe to call from every room. */
export function quietLeaveErrors(): void {
  if (installed) return;
  installed = true;
  for (const name of Object.values(LoggerNames)) {
    const logger = getLogger(name) as unknown as WrappableLogger;
    const factory = logger.methodFactory;
    logger.methodFactory = (method, level, loggerName) => {
      const raw = factory(method, level, loggerName);
      if (method !== 'error') return raw;
      // The factory gives the bare console method: the level is ours to keep.
      const debug = typeof level === 'number' && level <= LogLevel.debug ? factory('debug', level, loggerName) : () => {};
      return (...args: unknown[]) => (isQuietLeaveError(args[0]) ? debug(...args) : raw(...args));
    };
    // loglevel builds its methods when the level is set.
    logger.setLevel(logger.getLevel() as never);
  }
}
