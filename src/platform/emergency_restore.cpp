#include "platform/emergency_restore.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace veskar::platform {
namespace {

std::atomic<void (*)() noexcept> g_restore{nullptr};
std::terminate_handler g_previous_terminate = nullptr;
bool g_installed = false;

void restore_now() noexcept {
  if (auto restore = g_restore.load()) restore();
}

[[noreturn]] void on_terminate() {
  restore_now();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

extern "C" void on_exit_without_restore() {
  restore_now();
}

}  // namespace

void restore_on_way_out(void (*restore)() noexcept) {
  g_restore.store(restore);
  if (g_installed) return;
  g_installed = true;
  g_previous_terminate = std::set_terminate(on_terminate);
  std::atexit(on_exit_without_restore);
}

}  // namespace veskar::platform
