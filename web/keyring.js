// The keys typed in the page on their way to the program, which runs in a worker and blocks
// while it waits for them: a ring of bytes in memory that both share. The page puts, the worker
// takes. Two counters of bytes put and taken (they wrap around together) sit before the bytes.

const kCapacity = 4096; // a power of two: a counter's low bits are its place in the ring
const kPut = 0;
const kTaken = 1;

export class KeyRing {
  // A new ring for the page; `buffer` hands it to the worker.
  static create() {
    return new KeyRing(new SharedArrayBuffer(8 + kCapacity));
  }

  constructor(buffer) {
    this.buffer = buffer;
    this.counts = new Int32Array(buffer, 0, 2);
    this.bytes = new Uint8Array(buffer, 8, kCapacity);
  }

  // The page: appends the bytes that fit and wakes the worker; the rest are dropped, as keys
  // are when the keyboard buffer is full. Returns how many went in.
  put(bytes) {
    const put = Atomics.load(this.counts, kPut);
    const room = kCapacity - ((put - Atomics.load(this.counts, kTaken)) | 0);
    const count = Math.min(room, bytes.length);
    for (let i = 0; i < count; ++i) this.bytes[(put + i) & (kCapacity - 1)] = bytes[i];
    Atomics.store(this.counts, kPut, (put + count) | 0);
    Atomics.notify(this.counts, kPut);
    return count;
  }

  // The worker: copies what has come into `into` (a Uint8Array), waiting for the first byte at
  // most `timeoutMs` (negative: without limit). Returns how many bytes it copied.
  take(into, timeoutMs) {
    let taken = Atomics.load(this.counts, kTaken);
    let put = Atomics.load(this.counts, kPut);
    const deadline = timeoutMs < 0 ? Infinity : performance.now() + timeoutMs;
    while (put === taken) {
      const left = deadline - performance.now();
      if (left <= 0) return 0;
      Atomics.wait(this.counts, kPut, put, left);
      put = Atomics.load(this.counts, kPut);
    }
    let count = 0;
    while (taken !== put && count < into.length) {
      into[count++] = this.bytes[taken & (kCapacity - 1)];
      taken = (taken + 1) | 0;
    }
    Atomics.store(this.counts, kTaken, taken);
    return count;
  }

  // The worker: forgets every byte put and not taken yet.
  discard() {
    Atomics.store(this.counts, kTaken, Atomics.load(this.counts, kPut));
  }
}
