// A whole program world for driving the conversion pass on real files: a scratch directory
// that is the working directory while the world lives (the map is looked up there by
// its bare name), the host's real files with every guard of theirs, the screen over a recording
// display, and a file table.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/screen.hpp"
#include "converter/conversion_pass.hpp"
#include "converter/failure_record.hpp"
#include "lifecycle/failure.hpp"
#include "platform/host_files.hpp"
#include "support/forwarding_host_files.hpp"
#include "support/recording_display.hpp"
#include "support/scratch_directory.hpp"
#include "textfile/file_table.hpp"

namespace veskar::testing {

// The host's files, counting how often the keyword map file is opened to be read. The hook runs
// before each such opening, with the count that includes it.
class MapOpenCounting final : public ForwardingHostFiles {
 public:
  int map_opens() const { return map_opens_; }
  void on_map_open(std::function<void(int)> hook) { hook_ = std::move(hook); }

  platform::HostOpen open_existing(const std::string& path, platform::HostAccess access) override {
    if (access == platform::HostAccess::read &&
        std::filesystem::path(path).filename() == converter::kMapName) {
      ++map_opens_;
      if (hook_) hook_(map_opens_);
    }
    return ForwardingHostFiles::open_existing(path, access);
  }

 private:
  int map_opens_ = 0;
  std::function<void(int)> hook_;
};

// What one pass left behind.
struct PassOutcome {
  FailureCode failure = FailureCode::none;
  FailureLocation where;              // of the failure
  std::optional<std::string> target;  // the target's bytes; nullopt when no file was made
  std::vector<std::string> shown;     // the screen lines, trailing blanks dropped
  int map_opens = 0;
};

class PassWorld {
 public:
  const std::filesystem::path& dir() const { return scratch_.dir(); }
  void on_map_open(std::function<void(int)> hook) { host_.on_map_open(std::move(hook)); }
  // What the last run recorded of its failure.
  const converter::FailureRecord& record() const { return record_; }

  void write_file(const std::string& name, std::string_view bytes) const {
    scratch_.write(name, bytes);
  }
  std::optional<std::string> read_file(const std::string& name) const {
    return scratch_.read(name);
  }

  // Runs the pass; a failure is caught where main would catch it, and the end-of-run step
  // (close all files) runs after it as at every end of the program, told the end as main tells it.
  PassOutcome run(std::string_view source = "BINKLEY.CFG", std::string_view target = "MCMAIL1.CFG",
                  std::optional<std::string_view> unmatched = std::nullopt) {
    PassOutcome outcome;
    try {
      converter::conversion_pass(files_, screen_, source, target, unmatched, record_);
    } catch (const Failure& failure) {
      outcome.failure = failure.code();
      outcome.where = failure.where();
    }
    files_.close_all(outcome.failure == FailureCode::none ? textfile::RunEnd::normal
                                                          : textfile::RunEnd::cut_short);
    screen_.flush();
    for (int line = 1; line < screen_.line(); ++line) outcome.shown.push_back(display_.text(line));
    outcome.target = read_file(std::string(target));
    outcome.map_opens = host_.map_opens();
    return outcome;
  }

 private:
  ScratchDirectory scratch_{"veskar-pass-"};
  RecordingDisplay display_{80, 25};
  RecordingSink out_;
  console::Screen screen_{display_, out_, console::Redirection{}};
  MapOpenCounting host_;
  converter::FailureRecord record_;
  textfile::FileTable files_{host_, textfile::ProgramDevices{}, record_.file};
};

// Expected screen lines are written as the source lines; the display keeps no trailing blanks.
inline std::vector<std::string> as_shown(std::vector<std::string> lines) {
  for (auto& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// Joins lines, each followed by CR LF.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (const auto line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace veskar::testing
