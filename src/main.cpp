// veskar: wires the layers together, makes the start-up checks, runs the conversion and ends
// the program through its one end sequence.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/options.hpp"
#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "converter/conversion_pass.hpp"
#include "converter/conversion_run.hpp"
#include "converter/failure_record.hpp"
#include "explain/check.hpp"
#include "explain/check_report.hpp"
#include "explain/explanation.hpp"
#include "explain/failure_line.hpp"
#include "lifecycle/failure.hpp"
#include "lifecycle/program_end.hpp"
#include "platform/byte_sink.hpp"
#include "platform/host_files.hpp"
#include "platform/host_terminal.hpp"
#include "platform/memory_display.hpp"
#include "platform/signals.hpp"
#include "platform/standard_descriptors.hpp"
#include "textfile/file_table.hpp"

namespace {

using namespace veskar;

// What the end of the program writes or puts back must not stop for want of memory: the files are
// closed and the terminal given back, whatever the screen could still take.
template <class Action>
void unless_out_of_memory(Action&& action) {
  try {
    action();
  } catch (const std::bad_alloc&) {
  }
}

// The end of the program as the console and the terminal see it.
class ProgramConsole final : public EndConsole {
 public:
  ProgramConsole(console::Screen& screen, platform::HostTerminal& host)
      : screen_(screen), host_(host) {}

  void write_direct(std::string_view bytes) override {
    unless_out_of_memory([&] {
      screen_.write_direct(bytes);
      screen_.flush();
    });
  }
  bool both_console() const override {
    const auto redirection = screen_.redirection();
    return !redirection.input && !redirection.output;
  }
  // Lets the keys of the last moments settle before they are thrown away.
  void pause() override { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
  void discard_typeahead() override { host_.keys().discard(); }
  void wait_any_key() override {
    try {
      unless_out_of_memory([&] {
        screen_.flush();
        host_.keys().take(true);
      });
    } catch (const platform::TerminationRequested&) {
      // A termination signal ends the wait as a key would; the end sequence goes on.
    }
  }
  void restore() override {
    unless_out_of_memory([&] { screen_.finish(); });
    host_.standard_output().flush();
    host_.restore();
  }

 private:
  console::Screen& screen_;
  platform::HostTerminal& host_;
};

// Memory is asked of the host at start, and given back: the text space whole, as DOS took its
// data area, so that a host that refuses so much (a limit on the address space, a system that
// does not overcommit) refuses to start rather than fail in the middle of a conversion. Where the
// host overcommits memory the claim only shows that the addresses are there, not that the pages
// will be. By malloc, not new: a new that fails throws, and where memory is that short the
// exception itself may find none, which ends the program in std::terminate.
bool claimed(std::size_t bytes) {
  void* space = std::malloc(bytes);
  std::free(space);
  return space != nullptr;
}

// Less room than this at start leaves the language runtime none for an exception: a shortage
// could not even be reported, so nothing is begun, whatever the command line asks.
constexpr std::size_t kRoomToStart = 256 * 1024;

// The start-up refusal, written without taking memory.
int refuse_to_start() {
  platform::write_standard_output(FailureReport(FailureCode::startup_out_of_memory, {}).bytes());
  return static_cast<int>(ExitStatus::failure);
}

// What the devices "SCRN:", "CONS:" and "KYBD:" reach: the screen, standard output through the
// screen (so that the bytes keep their order), the keyboard.
textfile::ProgramDevices program_devices(console::Screen& screen, platform::KeySource& keys) {
  textfile::ProgramDevices devices;
  devices.write_screen = [&screen](std::string_view bytes) { screen.write_bytes(bytes); };
  devices.write_standard_output = [&screen](std::string_view bytes) { screen.write_direct(bytes); };
  devices.read_key = [&screen, &keys] { return console::read_device_key(screen, keys); };
  return devices;
}

// --check and --explain read the map and the source as the pass would and write nothing but their
// report: they need neither the console nor the end sequence. They end in words whatever the
// files are, or in the check's own refusal when they cannot finish, and by a signal as the run
// does. `report` reads and writes, and gives the exit status.
template <class Report>
int report_in_words(Report&& report) {
  platform::install_signal_handlers();
  try {
    const auto host = platform::open_host_files(platform::drive_folder_from_environment());
    const ExitStatus status = report(*host);
    platform::termination_point();
    return static_cast<int>(status);
  } catch (const platform::TerminationRequested& termination) {
    platform::die_by(termination.signal);
  } catch (const std::bad_alloc&) {
    platform::write_standard_error(explain::kCheckOutOfMemory);
  } catch (const Failure& failure) {
    // No step of the check lets a failure go; a refusal all the same, if one does.
    platform::write_standard_error(explain::kCheckUnfinished);
    platform::write_standard_error(message_text(failure.code()));
    platform::write_standard_error("\n");
  }
  return static_cast<int>(ExitStatus::check_unfinished);
}

int check(const cli::Options& options) {
  return report_in_words([&](platform::HostFiles& host) {
    const explain::CheckResult result = explain::check_configuration(host, options.check_source);
    explain::write_check_report(
        result, [](std::string_view piece) { platform::write_standard_output(piece); });
    return result.findings.empty() ? ExitStatus::normal : ExitStatus::failure;
  });
}

// --explain's exit status is the conversion's, as far as it can tell.
int explain_source(const cli::Options& options) {
  return report_in_words([&](platform::HostFiles& host) {
    const explain::Explanation explanation =
        explain::explain_configuration(host, *options.check_source);
    platform::write_standard_output(explain::explanation_report(explanation));
    const explain::Forecast& forecast = explanation.check.forecast;
    const bool normal = forecast.source_read && forecast.failure == FailureCode::none;
    return normal ? ExitStatus::normal : ExitStatus::failure;
  });
}

// --help, --version, --check, --explain and a wrong command line are answered before anything
// else is touched; the exit status, or nothing when the command line asks for the conversion.
std::optional<int> answer_request(const cli::Options& options) {
  switch (options.request) {
    case cli::Request::convert:
      break;
    case cli::Request::check:
      return check(options);
    case cli::Request::explain:
      return explain_source(options);
    case cli::Request::help:
      platform::write_standard_output(cli::usage_text());
      return static_cast<int>(ExitStatus::normal);
    case cli::Request::version:
      platform::write_standard_output(cli::version_text());
      return static_cast<int>(ExitStatus::normal);
    case cli::Request::usage_error:
      platform::write_standard_error(options.complaint);
      return static_cast<int>(ExitStatus::usage_error);
  }
  return std::nullopt;
}

// The failure's name alone on standard error, without taking memory: where memory is too short
// for the whole line, or before there is anything to say of the files.
void say_failure_name(FailureCode code) {
  platform::write_standard_error("veskar: ");
  platform::write_standard_error(message_text(code));
  platform::write_standard_error("\n");
}

// The line said on standard error after a failure: made from the program's record as the first
// failure comes (before the end's closing of the files can record a failure of its own over it),
// said once the end is done and the screen given back. Memory that runs out for it leaves the
// failure's name.
class FailureLine {
 public:
  FailureLine(converter::FailureRecord& record, platform::HostFiles& host)
      : record_(record), host_(host) {}

  void failed(FailureCode code) {
    if (code_ != FailureCode::none || code == FailureCode::none || code == FailureCode::break_end) {
      return;
    }
    code_ = code;
    record_.settle(code);
    try {
      text_ = explain::failure_line(record_, host_);
    } catch (const std::bad_alloc&) {
      text_.clear();
    }
  }

  // `unchanged`: the files to write that the end left as they were.
  void say(std::span<const textfile::UnchangedFile> unchanged) const {
    if (code_ == FailureCode::none) return;
    if (!text_.empty()) {
      try {
        platform::write_standard_error(explain::with_files_left(text_, unchanged, host_));
      } catch (const std::bad_alloc&) {
        platform::write_standard_error(text_);
      }
      return;
    }
    say_failure_name(code_);
  }

 private:
  converter::FailureRecord& record_;
  platform::HostFiles& host_;
  FailureCode code_ = FailureCode::none;
  std::string text_;
};

// The files are flushed and closed at every end, whether it is normal tells them whether what
// they wrote may take the place of what was there; a failure of theirs is said as the run's.
void close_files_at_the_end(ProgramEnd& end, textfile::FileTable& files, FailureLine& line) {
  end.register_step([&] {
    try {
      files.close_all(end.normal() ? textfile::RunEnd::normal : textfile::RunEnd::cut_short);
    } catch (const Failure& failure) {
      line.failed(failure.code());
      throw;
    }
  });
}

// The run (the dialogue and the pass, or the pass alone) to its end, through the end sequence.
template <class Run>
int run_program(ProgramEnd& end, FailureLine& line, Run&& conversion) {
  try {
    conversion();
    return end.normal_end();
  } catch (const Failure& failure) {
    line.failed(failure.code());
    return end.failure_end(failure);
  } catch (const NormalEndRequest&) {
    const int status = end.normal_end();
    return status == static_cast<int>(ExitStatus::normal)
               ? static_cast<int>(ExitStatus::input_ended)
               : status;
  } catch (const std::bad_alloc&) {
    // Wherever it failed, the unwinding has given back what the steps of the run held, and the
    // report and the end sequence take no memory they cannot do without.
    line.failed(FailureCode::out_of_memory);
    return end.failure_end(
        Failure(FailureCode::out_of_memory, FailureLocation::from(SourceLocation::current())));
  }
}

// The run to its end through the one end sequence, and the line said after a failure; a
// termination signal ends it through the same steps, then the program dies by that signal.
template <class Run>
int run_to_the_end(EndConsole& console, textfile::FileTable& files, FailureLine& line,
                   Run&& conversion) {
  ProgramEnd end(console);
  close_files_at_the_end(end, files, line);
  try {
    const int status = run_program(end, line, conversion);
    line.say(files.unchanged_files());
    return status;
  } catch (const platform::TerminationRequested& termination) {
    try {
      end.termination_end();
    } catch (...) {
      // The files were closed as far as they could be; the terminal still has to come back.
      console.restore();
    }
    platform::die_by(termination.signal);
  }
}

int start_program(const cli::Options& options) {
  platform::install_signal_handlers();
  // The start-up checks come before the terminal is touched: a refusal stands where the user's
  // cursor is, and nothing else of the screen changes. There is nothing to close yet.
  if (!claimed(textfile::kTextSpaceBytes)) return refuse_to_start();
  const auto host_terminal = platform::open_host_terminal();
  const console::Redirection redirection{host_terminal->input_redirected(),
                                         host_terminal->output_redirected()};
  console::Screen screen(host_terminal->display(), host_terminal->standard_output(), redirection);
  platform::KeySource& keys = host_terminal->keys();

  const auto host = platform::open_host_files(platform::drive_folder_from_environment());
  converter::FailureRecord record;
  textfile::FileTable files(*host, program_devices(screen, keys), record.file);
  FailureLine line(record, *host);

  // After a stop and continue (job control) or a new window size, the terminal gets the
  // program's modes back and the screen is drawn again, at the next key wait or file call.
  platform::set_continue_hook([&] {
    host_terminal->reenter_modes();
    screen.repaint();
  });

  ProgramConsole end_console(screen, *host_terminal);
  return run_to_the_end(end_console, files, line, [&] {
    converter::conversion_run(screen, keys, files, options.unmatched_path, record);
  });
}

// What a conversion without the dialogue has in place of the console: a screen for the shown
// lines that nobody sees, standard output for the devices that write to it, and no keys.
class NoConsole final : public EndConsole {
 public:
  // The report stays unwritten: standard output is the devices' alone, and the line on
  // standard error says what failed.
  void write_direct(std::string_view) override {}
  bool both_console() const override { return false; }
  void pause() override {}
  void discard_typeahead() override {}
  void wait_any_key() override {}
  void restore() override {}
};

class StandardOutput final : public platform::ByteSink {
 public:
  void write(std::string_view bytes) override { platform::write_standard_output(bytes); }
  void flush() override {}
};

class NoKeys final : public platform::KeySource {
 public:
  std::optional<platform::Key> take(bool) override { return std::nullopt; }
  bool ended() const override { return true; }
  void discard() override {}
};

// veskar SOURCE TARGET: the pass with the two paths as the dialogue's answers, and nothing of the
// dialogue: no banner, no notice, no key wait, no screen. The terminal is never touched, so it
// has nothing to give back. "SCRN:" and "CONS:" write to standard output, as they do with it
// redirected, and "KYBD:" has no keys: reading it ends the input at once.
int convert_without_dialogue(const cli::Options& options) {
  platform::install_signal_handlers();
  // The refusal is the line on standard error alone: standard output stays the devices'.
  if (!claimed(textfile::kTextSpaceBytes)) {
    say_failure_name(FailureCode::startup_out_of_memory);
    return static_cast<int>(ExitStatus::failure);
  }
  platform::MemoryDisplay unseen;
  StandardOutput standard_output;
  console::Screen shown(unseen, standard_output, console::Redirection{true, false});
  platform::MemoryDisplay devices_display;
  console::Screen devices(devices_display, standard_output, console::Redirection{true, true});
  NoKeys keys;

  const auto host = platform::open_host_files(platform::drive_folder_from_environment());
  converter::FailureRecord record;
  textfile::FileTable files(*host, program_devices(devices, keys), record.file);
  FailureLine line(record, *host);
  record.source.assign(*options.source_path);

  NoConsole no_console;
  return run_to_the_end(no_console, files, line, [&] {
    converter::conversion_pass(files, shown, *options.source_path, *options.target_path,
                               options.unmatched_path, record);
  });
}

}  // namespace

int main(int argc, char** argv) {
  platform::claim_standard_descriptors();
  if (!claimed(kRoomToStart)) return refuse_to_start();
  try {
    const cli::Options options =
        cli::parse_options(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const std::optional<int> status = answer_request(options)) return *status;
    if (options.source_path) return convert_without_dialogue(options);
    return start_program(options);
  } catch (const std::bad_alloc&) {
    // Memory ran out before the run began (the run reports it as its own failure): a start-up
    // refusal, written once the console, if it was opened, has been given back.
    return refuse_to_start();
  }
}
