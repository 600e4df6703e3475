// The failure an action raises, none when it returns.
#pragma once

#include "lifecycle/failure.hpp"

namespace veskar::testing {

template <class Action>
FailureCode failure_of(Action&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return FailureCode::none;
}

}  // namespace veskar::testing
