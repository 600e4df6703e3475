// A text copied into fixed room of its own, cut to its capacity: what a failure was about is
// copied where the failure is raised, when memory may have run out, and put into words only at
// the end.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace veskar {

template <std::size_t Capacity>
class FixedText {
 public:
  void assign(std::string_view text) noexcept {
    size_ = std::min(text.size(), Capacity);
    std::copy_n(text.data(), size_, bytes_.data());
    cut_ = text.size() > Capacity;
  }
  void clear() noexcept {
    size_ = 0;
    cut_ = false;
  }

  std::string_view view() const noexcept { return {bytes_.data(), size_}; }
  bool empty() const noexcept { return size_ == 0; }
  // The text was longer than the room: view() holds its first bytes only.
  bool cut() const noexcept { return cut_; }

 private:
  std::array<char, Capacity> bytes_;
  std::size_t size_ = 0;
  bool cut_ = false;
};

}  // namespace veskar
