// A probe preloaded into the program under test (LD_PRELOAD): operator new throws std::bad_alloc
// once, at the allocation that VESKAR_FAIL_NEW_AT numbers (0 the first), counted from the first
// time the program asks the host for its working directory: right before the name rules judge
// the first relative path typed, the source's. Every other allocation is malloc's.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

long g_left = -1;  // allocations before the one that fails; -1: none fails
bool g_counting = false;

}  // namespace

extern "C" char* getcwd(char* buffer, std::size_t size) {
  using Real = char* (*)(char*, std::size_t);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getcwd"));
  if (!g_counting) {
    g_counting = true;
    if (const char* at = std::getenv("VESKAR_FAIL_NEW_AT")) g_left = std::atol(at);
  }
  return real(buffer, size);
}

void* operator new(std::size_t size) {
  if (g_left == 0) {
    g_left = -1;
    throw std::bad_alloc();
  }
  if (g_left > 0) --g_left;
  if (void* bytes = std::malloc(size == 0 ? 1 : size)) return bytes;
  throw std::bad_alloc();
}

void operator delete(void* bytes) noexcept {
  std::free(bytes);
}

void operator delete(void* bytes, std::size_t) noexcept {
  std::free(bytes);
}
