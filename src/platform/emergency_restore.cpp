#include "platform/emergency_restore.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>

namespace veskar::platform {
namespace {

// Plain data where a signal handler can reach it. The restore is armed by storing the flag last
// and disarmed by taking it, so the undo runs at most once.
std::atomic<EmergencyUndo> g_undo{nullptr};
std::atomic<bool> g_armed{false};
char g_exit_bytes[kExitBytes];
std::atomic<std::size_t> g_exit_size{0};

std::terminate_handler g_previous_terminate = nullptr;
bool g_installed = false;

[[noreturn]] void on_terminate() {
  emergency_restore();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

extern "C" void on_exit_without_restore() {
  emergency_restore();
}

}  // namespace

void set_exit_bytes(std::string_view bytes) noexcept {
  // Shrink first, then fill, then grow: a way out in between writes a shorter, whole prefix.
  const std::size_t size = std::min(bytes.size(), kExitBytes);
  g_exit_size.store(0);
  std::copy_n(bytes.data(), size, g_exit_bytes);
  g_exit_size.store(size);
}

std::string_view exit_bytes() noexcept {
  return {g_exit_bytes, g_exit_size.load()};
}

void set_emergency_restore(EmergencyUndo undo) {
  g_undo.store(undo);
  if (!g_installed) {
    g_installed = true;
    g_previous_terminate = std::set_terminate(on_terminate);
    std::atexit(on_exit_without_restore);
  }
  g_armed.store(true);
}

bool disarm_emergency_restore() noexcept {
  return g_armed.exchange(false);
}

bool emergency_restore_armed() noexcept {
  return g_armed.load();
}

void emergency_restore() noexcept {
  if (!g_armed.exchange(false)) return;
  if (const EmergencyUndo undo = g_undo.load()) undo(exit_bytes());
}

}  // namespace veskar::platform
