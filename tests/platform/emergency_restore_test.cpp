// The emergency restore that every host's terminal arms: the host's undo runs once for every
// arming, with the exit bytes as they were last set, whoever comes first.
#include "platform/emergency_restore.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskar::platform {
namespace {

std::vector<std::string> g_undone;

void record_undo(std::string_view exit_bytes) noexcept {
  g_undone.emplace_back(exit_bytes);
}

TEST(EmergencyRestore, UndoesOnceForEveryArming) {
  g_undone.clear();
  set_exit_bytes(std::string(300, 'x'));
  set_emergency_restore(record_undo);
  EXPECT_TRUE(emergency_restore_armed());
  emergency_restore();
  emergency_restore();
  EXPECT_EQ(g_undone, std::vector<std::string>{std::string(kExitBytes, 'x')}) << "once, cut";
  EXPECT_FALSE(disarm_emergency_restore()) << "nothing left for the host's own restore";

  // Armed again (after a stop and continue): the host's own restore comes first this time.
  set_exit_bytes("undo");
  set_emergency_restore(record_undo);
  EXPECT_TRUE(disarm_emergency_restore());
  EXPECT_EQ(exit_bytes(), "undo");
  emergency_restore();
  EXPECT_EQ(g_undone.size(), 1u) << "the emergency restore after the host's own";
  set_exit_bytes({});
}

}  // namespace
}  // namespace veskar::platform
