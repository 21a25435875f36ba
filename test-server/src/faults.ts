// Faults that tests switch on through the control API. Each fault matches
// connections or requests by board, account or connection id (all optional:
// an empty match hits everything) and may be limited to a number of hits.

export type FaultKind =
  | 'mute' // send nothing down to matching connections (they still receive)
  | 'ack-delay' // hold Acks and Rejects `ms` before sending
  | 'ack-drop' // never send Acks and Rejects
  | 'broadcast-drop' // do not send OpBroadcasts
  | 'broadcast-reorder' // collect `count` broadcasts, then send them last first
  | 'live-delay' // relayed live stroke frames to matching connections come `ms` late, plus up to `jitter` ms
  | 'http-status' // collab HTTP answers `status`
  | 'http-delay' // collab HTTP answers after `ms`
  | 'snapshot-unmade' // a page snapshot as before the page's first op: the client reads every op of it
  | 'gql-refusal' // the operation fails with a GraphQL error of `code` (and `reason`, `message`)
  | 'gql-status' // the GraphQL endpoint answers `status`
  | 'gql-garbage' // the GraphQL endpoint answers a body that is not JSON
  | 'gql-delay' // the GraphQL answer comes after `ms`
  | 'gql-hang' // no GraphQL answer at all until the fault is removed
  | 'gql-hold' // GraphQL answers wait while the fault stands and come as usual once it is removed
  | 'object-status' // the object store answers `status` (reads and uploads)
  | 'object-expired' // the object store refuses the address as expired (403)
  | 'object-delay' // the object store answers after `ms`
  | 'object-truncate' // a read sends half its bytes, then the connection drops
  | 'gql-steps'; // each call takes the next of `steps` (see graphql/focus-faults)

export const FAULT_KINDS: readonly FaultKind[] = [
  'mute',
  'ack-delay',
  'ack-drop',
  'broadcast-drop',
  'broadcast-reorder',
  'live-delay',
  'http-status',
  'http-delay',
  'snapshot-unmade',
  'gql-refusal',
  'gql-status',
  'gql-garbage',
  'gql-delay',
  'gql-hang',
  'gql-hold',
  'object-status',
  'object-expired',
  'object-delay',
  'object-truncate',
  'gql-steps',
];

export interface FaultMatch {
  board?: string;
  uid?: string;
  conn?: number;
  /** HTTP faults: a substring of the request path. */
  path?: string;
  /** GraphQL faults: the operation name. */
  operation?: string;
}

export interface Fault extends FaultMatch {
  id: number;
  kind: FaultKind;
  /** Hits left; undefined = unlimited. */
  count?: number;
  ms?: number;
  /** live-delay: up to this many ms more, at random per frame. */
  jitter?: number;
  status?: number;
  code?: string;
  reason?: string;
  message?: string;
  extensions?: Record<string, unknown>;
  /** gql-steps: the answers still to give, one per call. */
  steps?: string[];
}

export interface FaultTarget {
  board?: string;
  uid?: string;
  conn?: number;
  path?: string;
  operation?: string;
}

function matches(f: Fault, t: FaultTarget): boolean {
  if (f.board !== undefined && f.board !== t.board) return false;
  if (f.uid !== undefined && f.uid !== t.uid) return false;
  if (f.conn !== undefined && f.conn !== t.conn) return false;
  if (f.path !== undefined && !(t.path ?? '').includes(f.path)) return false;
  if (f.operation !== undefined && f.operation !== t.operation) return false;
  return true;
}

export class Faults {
  private list: Fault[] = [];
  private nextId = 1;
  private waiting = new Map<number, Array<() => void>>();

  add(spec: Omit<Fault, 'id'>): Fault {
    if (!FAULT_KINDS.includes(spec.kind)) throw new Error(`unknown fault kind ${String(spec.kind)}`);
    const f: Fault = { ...spec, id: this.nextId++ };
    this.list.push(f);
    return f;
  }

  remove(id: number): boolean {
    const n = this.list.length;
    this.list = this.list.filter((f) => f.id !== id);
    this.wake(id);
    return this.list.length !== n;
  }

  clear(): void {
    this.list = [];
    for (const id of [...this.waiting.keys()]) this.wake(id);
  }

  /** Resolves once the fault is removed (at once when it is gone already). */
  whenRemoved(id: number): Promise<void> {
    if (!this.list.some((f) => f.id === id)) return Promise.resolve();
    return new Promise((resolve) => {
      const list = this.waiting.get(id) ?? [];
      list.push(resolve);
      this.waiting.set(id, list);
    });
  }

  private wake(id: number): void {
    const list = this.waiting.get(id);
    this.waiting.delete(id);
    for (const resolve of list ?? []) resolve();
  }

  all(): readonly Fault[] {
    return this.list;
  }

  /** Whether any fault is on. Mostly none is, and then a send asks nothing more. */
  get any(): boolean {
    return this.list.length > 0;
  }

  /** The first matching fault of a kind, without using up a hit. */
  peek(kind: FaultKind, t: FaultTarget): Fault | undefined {
    return this.list.find((f) => f.kind === kind && matches(f, t));
  }

  /** The first matching fault of a kind, using up one of its hits. */
  take(kind: FaultKind, t: FaultTarget): Fault | undefined {
    const f = this.peek(kind, t);
    if (!f) return undefined;
    if (f.count !== undefined) {
      f.count -= 1;
      if (f.count <= 0) this.remove(f.id);
    }
    return f;
  }
}
