/*
 * Checks the order of what happens when the program ends: the report, the registered steps, the
 * wait for a key and the restoring of the console. A recording console is built first, a
 * ProgramEnd is put on it, steps are registered where needed, and then an end is called. Most
 * steps append to the console's own log, so one list shows how they interleave with the output.
 */
#include "lifecycle/program_end.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veskar {
namespace {

// Records what the end of the program does to the console, in order.
class FakeConsole final : public EndConsole {
 public:
  explicit FakeConsole(bool both) : both_(both) {}
  void write_direct(std::string_view bytes) override {
    // The bytes are copied, since a view need not outlive the call. The prefix keeps written text
    // apart from the bare names that the other calls log.
    log.push_back("write:" + std::string(bytes));
  }
  bool both_console() const override { return both_; }
  void pause() override { log.push_back("pause"); }
  void discard_typeahead() override { log.push_back("discard"); }
  void wait_any_key() override { log.push_back("key"); }
  void restore() override { log.push_back("restore"); }

  std::vector<std::string> log;

 private:
  bool both_;
};

using Log = std::vector<std::string>;

// Failures built here carry one fixed address, so kReport53 can spell out its report in advance,
// 0001:0002 included.
Failure failure(FailureCode code) {
  return Failure(code, {0x0001, 0x0002});
}

const std::string kReport53 =
    "write:\r\nFile not found in module VESKAR   at address 0001:0002\r\n";

TEST(ProgramEnd, NormalEndRunsTheStepsInOrderAndWritesNothing) {
  FakeConsole console(true);
  ProgramEnd end(console);
  end.register_step([&] { console.log.push_back("step 1"); });
  end.register_step([&] { console.log.push_back("step 2"); });
  EXPECT_EQ(end.normal_end(), 0);
  EXPECT_EQ(console.log, (Log{"step 1", "step 2", "restore"}));
}

TEST(ProgramEnd, FailureWritesTheReportThenClosesThenWaits) {
  FakeConsole console(true);
  ProgramEnd end(console);
  end.register_step([&] { console.log.push_back("close all"); });
  EXPECT_EQ(end.failure_end(failure(FailureCode::file_not_found)), 1);
  EXPECT_EQ(end.current(), FailureCode::file_not_found);
  // The report goes out before the steps run, so a step that fails later cannot hold it back.
  // Typed-ahead keys are dropped just before the wait, so that an earlier key press does not
  // answer the prompt.
  EXPECT_EQ(console.log,
            (Log{kReport53, "close all", "write:\r\n", "write:Hit any key to return to system",
                 "pause", "discard", "key", "write:\r\n", "restore"}));
}

TEST(ProgramEnd, NoClosingWaitUnlessBothStandardStreamsAreTheConsole) {
  FakeConsole console(false);
  ProgramEnd end(console);
  EXPECT_EQ(end.failure_end(failure(FailureCode::file_not_found)), 1);
  EXPECT_EQ(console.log, (Log{kReport53, "restore"}));
}

TEST(ProgramEnd, BreakEndWritesBreakBehindTheTextAndWaits) {
  FakeConsole console(true);
  ProgramEnd end(console);
  EXPECT_EQ(end.failure_end(failure(FailureCode::break_end)), 130);
  EXPECT_EQ(console.log,
            (Log{"discard", "write:*Break*", "write:\r\n", "write:Hit any key to return to system",
                 "pause", "discard", "key", "write:\r\n", "restore"}));
}

TEST(ProgramEnd, StartUpRefusalHasTheShortReportAndNoWait) {
  FakeConsole console(true);
  ProgramEnd end(console);
  EXPECT_EQ(end.failure_end(failure(FailureCode::startup_out_of_memory)), 1);
  // The console would allow the wait, but this failure code rules it out. Its report also has no
  // module, address or closing line break.
  EXPECT_EQ(console.log, (Log{"write:\r\nOut of memory", "restore"}));
}

// A step that fails (the last buffer of the target meets a full disk) has its own report, and
// the sequence starts again from the first step with whatever is still open.
TEST(ProgramEnd, AFailingStepIsReportedAndTheSequenceStartsAgain) {
  FakeConsole console(false);
  ProgramEnd end(console);
  int open_files = 2;
  end.register_step([&] { console.log.push_back("first"); });
  end.register_step([&] {
    console.log.push_back("close with " + std::to_string(open_files) + " open");
    // The old count is compared, and it is lowered before the raise: the first run sees 2, leaves
    // 1 and fails; the second sees 1 and passes. Without the lowering the restarted sequence would
    // fail again each time.
    if (open_files-- == 2) raise_failure(FailureCode::disk_full);
  });
  EXPECT_EQ(end.normal_end(), 1);
  EXPECT_EQ(end.current(), FailureCode::disk_full);
  // Fatal on a mismatch, because the lines below index all six entries.
  ASSERT_EQ(console.log.size(), 6u);
  EXPECT_EQ(console.log[0], "first");
  EXPECT_EQ(console.log[1], "close with 2 open");
  // Searching from position 0 only makes this a starts-with test. The address is left open, as
  // raise_failure is not given one here.
  EXPECT_EQ(console.log[2].rfind("write:\r\nDisk full in module VESKAR   at address ", 0), 0u);
  EXPECT_EQ(console.log[3], "first");
  EXPECT_EQ(console.log[4], "close with 1 open");
  EXPECT_EQ(console.log[5], "restore");
}

TEST(ProgramEnd, TerminationRunsTheStepsAndRestoresSilently) {
  FakeConsole console(true);
  ProgramEnd end(console);
  end.register_step([&] { console.log.push_back("close all"); });
  end.termination_end();
  EXPECT_EQ(console.log, (Log{"close all", "restore"}));
}

// The steps learn whether the end is the normal one: the closing of the files keeps a file that
// got no line only when it is not.
TEST(ProgramEnd, OnlyTheNormalEndIsNormalToTheSteps) {
  struct Case {
    const char* name;
    std::function<void(ProgramEnd&)> end;
    bool normal;
  };
  const std::vector<Case> cases = {
      {"normal end", [](ProgramEnd& end) { end.normal_end(); }, true},
      {"failure", [](ProgramEnd& end) { end.failure_end(failure(FailureCode::disk_full)); }, false},
      {"break end", [](ProgramEnd& end) { end.failure_end(failure(FailureCode::break_end)); },
       false},
      {"termination", [](ProgramEnd& end) { end.termination_end(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsole console(false);
    ProgramEnd end(console);
    std::vector<bool> seen;
    end.register_step([&] { seen.push_back(end.normal()); });
    c.end(end);
    // The braces make a list of one element, so this also fails if the step ran twice or not at
    // all.
    EXPECT_EQ(seen, std::vector<bool>{c.normal});
  }
}

}  // namespace
}  // namespace veskar
