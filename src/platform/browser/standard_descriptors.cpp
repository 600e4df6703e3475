#include "platform/standard_descriptors.hpp"

namespace veskar::platform {

// The page's standard streams are the widget, never descriptors that could be closed.
void claim_standard_descriptors() noexcept {}

}  // namespace veskar::platform
