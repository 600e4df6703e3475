/*
 * Checks a failure from its number to the bytes printed for it. The number selects a message text,
 * a thrown Failure carries the number together with the place it was raised, and FailureReport
 * turns both into the final output. The tests share no state and can run in any order.
 */
#include "lifecycle/failure.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "lifecycle/program_end.hpp"

namespace veskar {
namespace {

TEST(FailureCatalogue, EveryNumberHasItsExactText) {
  struct Case {
    std::uint16_t number;
    std::string_view text;
  };
  // A text does not identify its number: 7 and 0x9802 both read "Out of memory", and 255 has the
  // same text that numbers without an entry fall back to.
  constexpr Case kCases[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {27, "Out of paper"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {255, "Unprintable error"},
      {0x800D, "*Break*"},
      {0x9800, "Requires DOS 2.10 or later"},
      {0x9802, "Out of memory"},
      // Numbers without an entry.
      {1, "Unprintable error"},
      {63, "Unprintable error"},
      {0x9801, "Unprintable error"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(message_text(static_cast<FailureCode>(c.number)), c.text);
  }
}

TEST(FailureLocation, TellsCallSitesApart) {
  // The default argument is evaluated where the lambda is called, so each call yields its own
  // line.
  auto here = [](SourceLocation where = SourceLocation::current()) {
    return FailureLocation::from(where);
  };
  // These two calls must stay on adjacent lines, because the last check expects their line numbers
  // to differ by exactly 1.
  const FailureLocation a = here();
  const FailureLocation b = here();
  EXPECT_NE(a, b);              // another line of the same file
  EXPECT_EQ(a.first, b.first);  // the same file
  EXPECT_EQ(a.second + 1, b.second);
}

TEST(RaiseFailure, ThrowsTheNumberAndTheCallersLocation) {
  const auto where = SourceLocation::current();
  try {
    raise_failure(FailureCode::disk_full, where);
    // The checks sit in the handler, so without this a call that returned would pass unnoticed.
    FAIL() << "raise_failure returned";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::disk_full);
    EXPECT_EQ(failure.where(), FailureLocation::from(where));
    EXPECT_STREQ(failure.what(), "Disk full");
  }
}

TEST(FailureReport, HasTheExactBytes) {
  // Both halves of the location print as four uppercase hex digits, zero-padded: 0x0042 becomes
  // 0042.
  EXPECT_EQ(FailureReport(FailureCode::file_not_found, {0x1A2B, 0x0042}).bytes(),
            "\r\nFile not found in module VESKAR   at address 1A2B:0042\r\n");
  EXPECT_EQ(FailureReport(FailureCode::input_past_end_of_file, {0, 0xFFFF}).bytes(),
            "\r\nInput past end of file in module VESKAR   at address 0000:FFFF\r\n");
  EXPECT_EQ(FailureReport(static_cast<FailureCode>(99), {0xABCD, 0xEF01}).bytes(),
            "\r\nUnprintable error in module VESKAR   at address ABCD:EF01\r\n");
  // The longest message, whole in the report's room.
  EXPECT_EQ(FailureReport(FailureCode::bad_file_name_or_number, {0x0101, 0x1010}).bytes(),
            "\r\nBad file name or number in module VESKAR   at address 0101:1010\r\n");
}

TEST(FailureReport, StartUpRefusalIsALineEndAndTheMessageOnly) {
  // The location {1, 2} leaves no trace in the bytes, and no line end follows the message.
  EXPECT_EQ(FailureReport(FailureCode::startup_out_of_memory, {1, 2}).bytes(), "\r\nOut of memory");
  EXPECT_EQ(FailureReport(FailureCode::requires_dos_2_10, {1, 2}).bytes(),
            "\r\nRequires DOS 2.10 or later");
}

}  // namespace
}  // namespace veskar
