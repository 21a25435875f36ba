// Timing and sizes of board sync. The server closes a connection above 50
// ops a second; the client paces itself at 40.

import { LEASE_DEAD_MS } from '../queue/idb';

export const PROTO_VERSION = 1;
export const COLLAB_PROTOCOL = 'moravine.collab.v1';
/** Periodic Ping after HelloOk. */
export const PING_MS = 25_000;
/** Silence after which the watchdog sends a probing Ping. */
export const PROBE_MS = 4_000;
/** Silence after which the connection is dead. */
export const DEAD_MS = 12_000;
/** Unsettled ops with no settlement for this long: the connection is dead. */
export const ACK_DEAD_MS = 10_000;
/**
 * An open connection still without HelloOk this long after its Hello is
 * dead, however many other frames arrive: nothing is sent before HelloOk.
 */
export const HELLO_DEAD_MS = DEAD_MS;
export const WATCH_MS = 2_000;
/** Wait for a missing sequence before asking for the ops. */
export const GAP_WAIT_MS = 500;
/** A failed catch-up with deliveries held is tried again after this. */
export const FILL_RETRY_MS = 4 * GAP_WAIT_MS;
export const OPS_PAGE = 500;
export const BACKOFF_MIN_MS = 1_000;
export const BACKOFF_MAX_MS = 5_000;
/** Offline time after which the class board screen shows its offline notice. */
export const OFFLINE_NOTICE_MS = 60_000;
/** A drop this soon after coming back keeps the first offline time. */
export const FLAP_MS = 15_000;
/** Ops a second: a bucket of 40, refilled 40 a second. */
export const OP_RATE = 40;
export const HEALTH_EVERY_MS = 2_100;
/** Close codes after which there is no reconnect. */
export const FATAL_CLOSE: ReadonlySet<number> = new Set([1002, 4401, 4403, 4404, 4410, 4411, 4412]);
export const CLOSE_REVOKED = 4401;
export const CLOSE_SHOWCASE_ENDED = 4410;
export const CLOSE_TAB_HIDDEN = 4411;
export const CLOSE_NOT_GROUP_MEMBER = 4412;
/** Own op ids remembered to recognise their broadcasts. */
export const KNOWN_IDS = 2_000;
/** After the first ready connection: a crashed session's lease has run out by then. */
export const LATE_ADOPT_MS = LEASE_DEAD_MS + 1_000;
export const OFFLINE_MS_MAX = 4_294_967_295;
