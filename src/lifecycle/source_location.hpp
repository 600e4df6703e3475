// The call site of an operation, for the failure report: the source file and the line. It stands
// in for std::source_location, which not every standard library we build with has yet; the
// compiler builtins it rests on are in both GCC and Clang. As a default argument it takes the
// location of the outermost call, through any number of default arguments in between.
#pragma once

namespace veskar {

class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) noexcept {
    return SourceLocation(file, line);
  }

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line) noexcept : file_(file), line_(line) {}

  const char* file_;
  unsigned line_;
};

}  // namespace veskar
