// The PC keyboard in the page: the bytes the terminal widget sends for the keys typed into it
// (the same sequences as an xterm's), decoded into PC keys. The widget sends each key's bytes as
// one piece, so the end of a piece ends a sequence begun. The page has no signals: Ctrl+C comes
// as its byte, and there is no Ctrl+Break.
#pragma once

#include "platform/decoded_keys.hpp"

namespace veskar::platform::browser {

class PageKeys final : public DecodedKeys {
 public:
  // The widget's Backspace sends 7Fh.
  PageKeys() : DecodedKeys(0x7F, kSequencePause) {}

  void discard() override;

 private:
  void fill(int timeout_ms) override;
};

}  // namespace veskar::platform::browser
