// A recording stand-in for the page's AudioContext, for the audio tests.
export interface ParamCall {
  op: string;
  value: number;
  at: number;
}

export class FakeParam {
  value = 0;
  calls: ParamCall[] = [];
  setValueAtTime(value: number, at: number) {
    this.calls.push({ op: 'set', value, at });
  }
  linearRampToValueAtTime(value: number, at: number) {
    this.calls.push({ op: 'linear', value, at });
  }
  exponentialRampToValueAtTime(value: number, at: number) {
    this.calls.push({ op: 'exp', value, at });
  }
}

export class FakeNode {
  connected: unknown[] = [];
  connect(to: unknown) {
    this.connected.push(to);
    return to;
  }
  disconnect() {}
}

export class FakeOscillator extends FakeNode {
  type = 'sine';
  frequency = new FakeParam();
  started: number | null = null;
  stopped: number | null = null;
  start(at: number) {
    this.started = at;
  }
  stop(at: number) {
    this.stopped = at;
  }
}

export class FakeGain extends FakeNode {
  gain = new FakeParam();
}

export class FakeAnalyser extends FakeNode {
  fftSize = 2048;
  /** The samples the next read gives. */
  samples: number[] = [];
  getFloatTimeDomainData(out: Float32Array) {
    out.fill(0);
    this.samples.slice(0, out.length).forEach((v, i) => (out[i] = v));
  }
}

export interface FakeAudioOptions {
  state?: AudioContextState;
  /** Makes resume() fail. */
  resumeFails?: boolean;
  /** Gives the class a setSinkId (routing to an output). */
  sink?: boolean;
  sinkFails?: boolean;
}

export function fakeAudioContextClass(opts: FakeAudioOptions = {}) {
  const made: FakeContext[] = [];
  class FakeContext {
    state: AudioContextState = opts.state ?? 'running';
    currentTime = 10;
    destination = new FakeNode();
    oscillators: FakeOscillator[] = [];
    analysers: FakeAnalyser[] = [];
    sources: MediaStream[] = [];
    sinkId = '';
    constructor() {
      made.push(this);
    }
    createOscillator() {
      const o = new FakeOscillator();
      this.oscillators.push(o);
      return o;
    }
    createGain() {
      return new FakeGain();
    }
    createAnalyser() {
      const a = new FakeAnalyser();
      this.analysers.push(a);
      return a;
    }
    createMediaStreamSource(stream: MediaStream) {
      this.sources.push(stream);
      return new FakeNode();
    }
    async resume() {
      if (opts.resumeFails) throw new DOMException('no gesture', 'NotAllowedError');
      this.state = 'running';
    }
    async close() {
      this.state = 'closed';
    }
  }
  if (opts.sink) {
    (FakeContext.prototype as unknown as { setSinkId: (id: string) => Promise<void> }).setSinkId = async function (this: FakeContext, id: string) {
      if (opts.sinkFails) throw new DOMException('no such output', 'NotFoundError');
      this.sinkId = id;
    };
  }
  return { Class: FakeContext, made };
}
