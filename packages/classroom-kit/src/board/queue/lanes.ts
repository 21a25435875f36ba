// Keeps the commands of one op in call order, whatever the storage or the
// transport does with them: an acknowledged op's remove must not overtake
// its put, or the put lands afterwards and leaves a copy that is restored
// and sent again at the next start.

type Tail = Promise<void>;

const settled = (p: Promise<unknown>): Tail =>
  p.then(
    () => undefined,
    () => undefined,
  );

function start<T>(task: () => Promise<T>): Promise<T> {
  try {
    return Promise.resolve(task());
  } catch (e) {
    return Promise.reject(e);
  }
}

/**
 * Commands run per key (an op) one after another, each once the one before
 * has settled, success or failure. A barrier of a group (a board) waits for
 * every key of the group and holds later commands of the group back until
 * it has settled itself. Commands of different keys do not wait for each
 * other. A command with nothing to wait for starts at once.
 */
export class CommandLanes {
  private readonly tails = new Map<string, Map<string, Tail>>();
  private readonly gates = new Map<string, Tail>();

  run<T>(group: string, key: string, task: () => Promise<T>): Promise<T> {
    let keys = this.tails.get(group);
    if (!keys) this.tails.set(group, (keys = new Map()));
    const before = [keys.get(key), this.gates.get(group)].filter((t): t is Tail => t !== undefined);
    const result = before.length === 0 ? start(task) : Promise.all(before).then(task);
    const tail = settled(result);
    keys.set(key, tail);
    void tail.then(() => {
      const now = this.tails.get(group);
      if (now?.get(key) !== tail) return;
      now.delete(key);
      if (now.size === 0) this.tails.delete(group);
    });
    return result;
  }

  barrier<T>(group: string, task: () => Promise<T>): Promise<T> {
    const before = [...(this.tails.get(group)?.values() ?? [])];
    const gate = this.gates.get(group);
    if (gate) before.push(gate);
    const result = before.length === 0 ? start(task) : Promise.all(before).then(task);
    const tail = settled(result);
    this.gates.set(group, tail);
    void tail.then(() => {
      if (this.gates.get(group) === tail) this.gates.delete(group);
    });
    return result;
  }
}
