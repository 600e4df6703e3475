// The keys typed in the page on their way to the program, which runs in a worker and blocks
// while it waits for them: a ring of bytes in memory that both share. The page puts, the worker
// takes. Two counters of bytes put and taken (they wrap around together) sit before the ring.
//
// The bytes go in pieces as the widget sends them, one key's sequence at a time (or a pasted
// text), each piece behind a byte with its length: so the program knows where a key's bytes end,
// and an Esc followed at once by another key is never mistaken for the start of a sequence.

const kCapacity = 4096; // a power of two: a counter's low bits are its place in the ring
// A piece's length is one byte. The program reads a piece into a buffer of its own of the same
// length (kLongestPiece in src/platform/browser/terminal.hpp); tests/web/page_numbers_test.py
// holds the two together.
const kLongestPiece = 255;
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

  // The page: appends one key's bytes (a longer text in pieces) and wakes the worker. What does
  // not fit is dropped, as keys are when the keyboard buffer is full.
  put(bytes) {
    let put = Atomics.load(this.counts, kPut);
    const taken = Atomics.load(this.counts, kTaken);
    for (let start = 0; start < bytes.length; start += kLongestPiece) {
      const piece = bytes.subarray(start, start + kLongestPiece);
      if (kCapacity - ((put - taken) | 0) < piece.length + 1) break;
      this.bytes[put & (kCapacity - 1)] = piece.length;
      for (let i = 0; i < piece.length; ++i) this.bytes[(put + 1 + i) & (kCapacity - 1)] = piece[i];
      put = (put + 1 + piece.length) | 0;
    }
    Atomics.store(this.counts, kPut, put);
    Atomics.notify(this.counts, kPut);
  }

  // The worker: copies the next piece into `into` (a Uint8Array of kLongestPiece bytes or more),
  // waiting for it at most `timeoutMs` (negative: without limit). Returns its length, 0 when none
  // came.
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
    const length = this.bytes[taken & (kCapacity - 1)];
    for (let i = 0; i < length; ++i) into[i] = this.bytes[(taken + 1 + i) & (kCapacity - 1)];
    Atomics.store(this.counts, kTaken, (taken + 1 + length) | 0);
    return length;
  }

  // The worker: forgets every piece put and not taken yet.
  discard() {
    Atomics.store(this.counts, kTaken, Atomics.load(this.counts, kPut));
  }
}
