#include "textfile/host_failures.hpp"

#include <array>
#include <cstddef>

namespace veskar::textfile {
namespace {

using platform::HostError;

constexpr std::size_t kErrors = static_cast<std::size_t>(HostError::other) + 1;
constexpr std::size_t kSteps = static_cast<std::size_t>(HostStep::close) + 1;

using F = FailureCode;
constexpr F kNone = F::none;
constexpr F kNotFound = F::file_not_found;
constexpr F kNoPath = F::path_not_found;
constexpr F kAccess = F::path_file_access_error;
constexpr F kDenied = F::permission_denied;
constexpr F kTooMany = F::too_many_files;
constexpr F kUnavailable = F::device_unavailable;
constexpr F kDevice = F::device_io_error;
constexpr F kFull = F::disk_full;

// Each step's row, its failures by error in the order of HostError: none, not_found,
// path_not_found, access_denied, sharing_violation, read_only, no_space, no_handles, io_error,
// would_wait, other. Only a file opened to look at can be one that would wait, as a file locked
// would be, at the moment. A file that cannot be opened for reading is one DOS did not find unless
// the path or the access says otherwise; one that cannot be opened or created for writing is one
// more file than DOS had handles for.
struct Row {
  HostStep step;  // the row's step, which is also its place in the table
  std::array<F, kErrors> by_error;
};

constexpr std::array<Row, kSteps> kFailures = {{
    {HostStep::open_for_reading,
     {kNone, kNotFound, kNoPath, kAccess, kDenied, kNotFound, kNotFound, kNotFound, kNotFound,
      kDenied, kNotFound}},
    {HostStep::open_for_writing,
     {kNone, kNotFound, kNoPath, kAccess, kDenied, kDenied, kTooMany, kTooMany, kTooMany, kDenied,
      kTooMany}},
    {HostStep::open_device,
     {kNone, kUnavailable, kUnavailable, kAccess, kDenied, kDevice, kDevice, kDevice, kDevice,
      kDenied, kDevice}},
    {HostStep::read,
     {kNone, kAccess, kAccess, kAccess, kDenied, kAccess, kAccess, kAccess, kAccess, kDenied,
      kAccess}},
    {HostStep::write,
     {kNone, kAccess, kAccess, kAccess, kDenied, kDenied, kFull, kAccess, kAccess, kDenied,
      kAccess}},
    {HostStep::close,
     {kNone, kAccess, kAccess, kAccess, kDenied, kAccess, kAccess, kAccess, kAccess, kDenied,
      kAccess}},
}};

// A row in the place of another step's does not compile.
constexpr bool rows_follow_the_steps() {
  for (std::size_t row = 0; row < kFailures.size(); ++row) {
    if (static_cast<std::size_t>(kFailures[row].step) != row) return false;
  }
  return true;
}
static_assert(rows_follow_the_steps(), "a row of kFailures stands where another step's belongs");

}  // namespace

FailureCode host_failure(HostStep step, HostError error, bool character_device) noexcept {
  if (error == HostError::none) return FailureCode::none;
  if (character_device &&
      (step == HostStep::read || step == HostStep::write || step == HostStep::close)) {
    return FailureCode::device_io_error;
  }
  return kFailures[static_cast<std::size_t>(step)].by_error[static_cast<std::size_t>(error)];
}

}  // namespace veskar::textfile
