// A key source for tests: replays a script of PC keys. Each key either arrives only when the
// program blocks for one (a key typed later), or is already waiting in the type-ahead when the
// key before it is taken (typed ahead), so a test can say exactly which keys a look at the
// type-ahead finds. The script can end like exhausted redirected standard input; without that
// mark, blocking for a key past the script is a test error (the program asked for more keys than
// the test meant to give) and throws ScriptedKeys::Exhausted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/keys.hpp"

namespace veskar::testing {

class ScriptedKeys final : public platform::KeySource {
 public:
  struct Exhausted : std::logic_error {
    Exhausted() : std::logic_error("the program blocked for a key past the end of the script") {}
  };

  // Keys typed one after the other: each arrives when the program blocks for it.
  ScriptedKeys& type(std::string_view bytes) {
    for (char c : bytes) add(platform::Key::byte(static_cast<std::uint8_t>(c)), false);
    return *this;
  }
  ScriptedKeys& press(platform::Key key) {
    add(key, false);
    return *this;
  }
  ScriptedKeys& press(std::initializer_list<platform::Key> keys) {
    for (platform::Key key : keys) add(key, false);
    return *this;
  }
  // A two-byte key by its scan code.
  ScriptedKeys& scan(std::uint8_t code) { return press(platform::Key::two_byte(code)); }
  ScriptedKeys& ctrl_break() { return press(platform::Key::break_key()); }

  // Keys that are already in the type-ahead: they come in together with the key before them
  // (or are there from the start when nothing comes before), so a look that does not block
  // finds them.
  ScriptedKeys& type_ahead(std::string_view bytes) {
    for (char c : bytes) add(platform::Key::byte(static_cast<std::uint8_t>(c)), true);
    return *this;
  }
  ScriptedKeys& press_ahead(platform::Key key) {
    add(key, true);
    return *this;
  }

  // After the last key the input has ended (redirected standard input run out).
  ScriptedKeys& end_of_input() {
    ends_ = true;
    return *this;
  }

  std::optional<platform::Key> take(bool wait) override {
    ++takes_;
    if (next_ < arrived_) return keys_[next_++].key;
    if (next_ == keys_.size()) {
      if (ends_) {
        ended_ = true;
        return std::nullopt;
      }
      if (wait) throw Exhausted{};
      return std::nullopt;
    }
    if (!wait && !keys_[next_].waiting) return std::nullopt;
    // This key arrives now, and every key typed ahead behind it with it.
    arrived_ = next_ + 1;
    while (arrived_ < keys_.size() && keys_[arrived_].waiting) ++arrived_;
    return keys_[next_++].key;
  }

  bool ended() const override { return ended_; }

  void discard() override {
    ++discards_;
    next_ = arrived_ = std::max(next_, arrived_);
  }

  // --- what a test looks at ---
  // Keys the program has not taken yet.
  std::size_t left() const { return keys_.size() - next_; }
  std::size_t taken() const { return next_; }
  int discards() const { return discards_; }
  int takes() const { return takes_; }

 private:
  struct Entry {
    platform::Key key;
    bool waiting;
  };

  void add(platform::Key key, bool waiting) {
    // A waiting key at the very start is in the type-ahead before the program looks.
    if (waiting && arrived_ == keys_.size()) {
      keys_.push_back({key, waiting});
      arrived_ = keys_.size();
      return;
    }
    keys_.push_back({key, waiting});
  }

  std::vector<Entry> keys_;
  std::size_t next_ = 0;
  std::size_t arrived_ = 0;  // keys before this index have reached the type-ahead
  bool ends_ = false;
  bool ended_ = false;
  int discards_ = 0;
  int takes_ = 0;
};

}  // namespace veskar::testing
