// Requests from outside the program, as every host's handlers record them: each taken at the
// safe point, and only once.
#include "platform/signals.hpp"

#include <gtest/gtest.h>

namespace veskar::platform {
namespace {

// The requests are the process's: each case begins and leaves them as at the start.
class Requests : public ::testing::Test {
 protected:
  void SetUp() override { forget_requests(); }
  void TearDown() override { forget_requests(); }
};

TEST_F(Requests, RedrawRunsTheContinueHookOnceAtTheNextSafePoint) {
  int runs = 0;
  set_continue_hook([&] { ++runs; });
  safe_point();
  EXPECT_EQ(runs, 0);
  note_redraw();
  note_redraw();
  EXPECT_EQ(runs, 0) << "not in the handler";
  safe_point();
  EXPECT_EQ(runs, 1);
  safe_point();
  EXPECT_EQ(runs, 1);
  set_continue_hook({});
}

TEST_F(Requests, InterruptIsTheBreakKeyWhileAQuestionWaits) {
  const InterruptIsBreakKey question;
  { const InterruptIsBreakKey nested; }
  EXPECT_TRUE(note_interrupt(2));
  EXPECT_TRUE(note_interrupt(2));
  EXPECT_NO_THROW(safe_point());
  EXPECT_TRUE(take_interrupt());
  EXPECT_TRUE(take_interrupt());
  EXPECT_FALSE(take_interrupt());
}

TEST_F(Requests, InterruptElsewhereEndsTheRunOnce) {
  EXPECT_TRUE(note_interrupt(2));
  EXPECT_FALSE(take_interrupt()) << "no break key";
  EXPECT_FALSE(note_termination(15)) << "the first request counts";
  try {
    safe_point();
    ADD_FAILURE() << "no request taken";
  } catch (const TerminationRequested& request) {
    EXPECT_EQ(request.signal, 2);
  }
  EXPECT_NO_THROW(safe_point()) << "taken once: the end sequence runs to its end";
}

}  // namespace
}  // namespace veskar::platform
