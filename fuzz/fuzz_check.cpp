// veskar --check over hostile bytes, with memory that runs out at a point the input chooses: the
// check of an arbitrary map and source, kept in memory, and its report either come to an end in
// words, or give up with std::bad_alloc (the refusal that veskar --check then says); never
// another exception, and never an abort. Whatever it comes to, it leaves no file open, and what
// it prints holds no byte that is not printable ASCII but its line ends.
//
// The input: one byte of flags (the source a device; the map a device; the map's size told as
// none, as a host's pseudo file tells it; memory that runs out), two bytes that count the
// allocations before the first that fails, then the map up to the first 0xFF byte and the source
// behind it. The limits on what the check reads are small, so that inputs reach them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "explain/check.hpp"
#include "explain/check_reads.hpp"
#include "explain/check_report.hpp"
#include "support/failing_allocations.hpp"
#include "support/fuzz_input.hpp"
#include "support/memory_host_files.hpp"

namespace {

bool printed_safely(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\n' && (byte < 0x20 || byte >= 0x7F)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const long fail_after = data[1] | (data[2] << 8);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  const auto [map, source] = veskar::testing::map_and_source(bytes);

  veskar::testing::MemoryHostFiles host;
  host.add_file(host.here("SOURCE.CFG"), std::string(source), (flags & 1) != 0);
  auto& map_file = host.add_file(host.here("veskar.dat"), std::string(map), (flags & 2) != 0);
  if (flags & 4) map_file.size_told = 0;
  veskar::explain::CheckReads reads(host, 4096, 65536);

  std::string report;
  bool gave_up = false;
  if (flags & 8) veskar::testing::fail_one_allocation_after(fail_after);
  try {
    const veskar::explain::CheckResult result =
        veskar::explain::check_configuration(reads, std::string_view("SOURCE.CFG"));
    report = veskar::explain::check_report(result);
    veskar::testing::allocations_succeed();
    const veskar::explain::Forecast& forecast = result.forecast;
    if (forecast.source_read && forecast.carried + forecast.unmatched != forecast.shown) {
      std::abort();
    }
    for (const veskar::explain::Finding& finding : result.findings) {
      if (finding.file.empty() || finding.has_line() != (finding.line > 0)) std::abort();
    }
  } catch (const std::bad_alloc&) {
    gave_up = true;
  }
  veskar::testing::allocations_succeed();
  if (host.open_handles() != 0) std::abort();
  if (!gave_up && !printed_safely(report)) std::abort();
  return 0;
}
