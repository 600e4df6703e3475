/*
 * Replaces the global operator new and delete with malloc and free, and makes chosen allocations
 * fail. The switches set two variables shared by the whole process, which allocation_fails()
 * consults on each request. The array forms forward to the single-object ones, so a request is
 * counted once.
 */
#include "support/failing_allocations.hpp"

#include <cstdlib>
#include <new>

namespace {

// Counted down by every allocation while it is not negative; the one that finds it 0 fails.
long allocations_left = -1;
bool every_allocation_fails = false;

bool allocation_fails() noexcept {
  // Tested first, so a pending countdown stands still meanwhile.
  if (every_allocation_fails) return true;
  if (allocations_left < 0) return false;
  // From 2, two allocations find 2 and 1 and succeed; the third finds 0, fails and leaves -1,
  // which ends the countdown.
  return allocations_left-- == 0;
}

}  // namespace

namespace veskar::testing {

void fail_one_allocation_after(long before) noexcept {
  allocations_left = before;
}

void fail_every_allocation() noexcept {
  every_allocation_fails = true;
}

void allocations_succeed() noexcept {
  every_allocation_fails = false;
  allocations_left = -1;
}

}  // namespace veskar::testing

void* operator new(std::size_t size) {
  if (allocation_fails()) throw std::bad_alloc();
  // malloc(0) may return null, which would pass here for exhausted memory.
  if (void* taken = std::malloc(size == 0 ? 1 : size)) return taken;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (allocation_fails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
  return ::operator new(size, nothrow);
}
void operator delete(void* taken) noexcept {
  std::free(taken);
}
void operator delete[](void* taken) noexcept {
  std::free(taken);
}
void operator delete(void* taken, std::size_t) noexcept {
  std::free(taken);
}
void operator delete[](void* taken, std::size_t) noexcept {
  std::free(taken);
}
