// Standard output as a byte sink: buffered, and a write that the host refuses or cuts short goes
// unnoticed (a closed pipe never stops the program).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace veskar::platform {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
};

// The short wait that the end sequence of a request to end gives an output that the host does
// not drain (a pipe nobody empties, a terminal that has stopped), shared by all of the output's
// writes, so that its bytes cannot hold back the end.
class EndWait {
 public:
  // How long a write may wait for the host: without limit (nullopt) until a request to end has
  // been taken; then what is left of the wait, zero once it has run out.
  std::optional<std::chrono::milliseconds> left() noexcept;

 private:
  std::optional<std::chrono::steady_clock::time_point> give_up_at_;
};

// A sink that keeps the bytes until it is flushed or holds 8 KiB, then hands them to the host in
// one piece. A host's sink says how (hand_over) and flushes in its own destructor (last_flush).
// A request to end that stops a hand-over ends the run there: the flush gives up the bytes not
// handed over and throws TerminationRequested, so a pipe that nobody empties cannot keep the
// program from its end.
class BufferedSink : public ByteSink {
 public:
  void write(std::string_view bytes) final;
  void flush() final;

 protected:
  // The flush of a destructor, which ends no run: a request to end that stops it is left for
  // the next safe point.
  void last_flush() noexcept;
  // How long a hand-over may wait for the host (EndWait), shared by all the sink's hand-overs.
  EndWait& end_wait() noexcept { return end_wait_; }
  // What the host refuses is dropped, as the DOS console output was. False when a request to
  // end stopped the hand-over; what was not handed over is then given up.
  virtual bool hand_over(std::string_view bytes) noexcept = 0;

 private:
  std::string buffer_;
  EndWait end_wait_;
};

// Standard output and standard error before the host's terminal is opened, for what is answered
// before the dialogue (a start-up refusal, the usage text): it stands where the user's cursor is,
// and nothing else of the screen changes. Each host defines them beside its sink; the bytes are
// handed over at once, without taking memory on the way, as a start-up refusal may have to be
// written with none left.
void write_standard_output(std::string_view bytes);
void write_standard_error(std::string_view bytes);

}  // namespace veskar::platform
