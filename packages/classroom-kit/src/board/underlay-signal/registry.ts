// Which board frames have something placed under their ink: a count per
// frame element, so such a board paints on a transparent page.

export type Release = () => void;

export class UnderlayRegistry<E extends object = Element> {
  private readonly counts = new Map<E, number>();
  private readonly subs = new Set<() => void>();

  hold(frame: E): Release {
    this.counts.set(frame, (this.counts.get(frame) ?? 0) + 1);
    this.notify();
    let released = false;
    return () => {
      if (released) return;
      released = true;
      const n = (this.counts.get(frame) ?? 1) - 1;
      if (n <= 0) this.counts.delete(frame);
      else this.counts.set(frame, n);
      this.notify();
    };
  }

  isHeld(frame: E | null | undefined): boolean {
    return !!frame && (this.counts.get(frame) ?? 0) > 0;
  }

  subscribe(cb: () => void): () => void {
    this.subs.add(cb);
    return () => this.subs.delete(cb);
  }

  private notify(): void {
    for (const cb of [...this.subs]) cb();
  }
}

const page = new UnderlayRegistry<Element>();

export const holdBoardUnderlay = (frame: Element): Release => page.hold(frame);
export const isBoardUnderlayHeld = (frame: Element | null | undefined): boolean => page.isHeld(frame);
export const subscribeBoardUnderlay = (cb: () => void): (() => void) => page.subscribe(cb);
