// The invitation's number while the network comes and goes: offline it
// freezes; back online it counts on from the frozen number by the device
// clock, so a student is not pushed in the moment they reconnect.

export class InviteCountdown {
  private shown: number | null = null;
  private frozen: number | null = null;
  private resumed: { from: number; at: number } | null = null;

  /** `computed`: the seconds left by the server's times; `deviceMs`: the device clock. */
  tick(offline: boolean, computed: number, deviceMs: number): number {
    if (offline) {
      if (this.frozen === null) this.frozen = this.shown ?? computed;
      this.resumed = null;
      this.shown = this.frozen;
      return this.frozen;
    }
    if (this.frozen !== null) {
      this.resumed = { from: this.frozen, at: deviceMs };
      this.frozen = null;
    }
    const v = this.resumed ? Math.max(0, this.resumed.from - Math.floor(Math.max(0, deviceMs - this.resumed.at) / 1000)) : computed;
    this.shown = v;
    return v;
  }
}
