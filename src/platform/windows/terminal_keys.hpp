// The PC keyboard in a Windows console: the key events the console reports, with their virtual
// keys, scan codes and the modifier keys held, as PC keys; the Ctrl+Break key (and Ctrl+C where
// the console reports it as an event) put into the same type-ahead in the order they came.
#pragma once

#include <deque>
#include <optional>

#include "platform/keys.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform {

// The PC key of one key event of the console; nullopt for a key released, a modifier key alone
// and every key the PC keyboard gives no code.
std::optional<Key> pc_key_of(const KEY_EVENT_RECORD& event);

class TerminalKeys final : public KeySource {
 public:
  // `input` is the console's input in the program's modes; the caller keeps it open.
  explicit TerminalKeys(HANDLE input);
  ~TerminalKeys() override;
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // Every wakeup looks for a request to end first (safe_point throws then).
  std::optional<Key> take(bool wait) override;
  bool ended() const override { return ended_; }
  void discard() override;

 private:
  void fill(bool wait);

  HANDLE input_;
  std::deque<Key> keys_;
  bool ended_ = false;
};

}  // namespace veskar::platform
