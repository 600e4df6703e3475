// The page has no signals: nothing from outside asks the program to end, to stop or to break
// off, so no request is ever recorded and every safe point passes at once.
#include "platform/signals.hpp"

#include <cstdlib>

namespace veskar::platform {

void install_signal_handlers() {}

void die_by(int signal) {
  std::_Exit(128 + signal);
}

}  // namespace veskar::platform
