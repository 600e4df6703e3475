// Memory made to run out on demand, for the tests and fuzz targets that must see an allocation
// fail wherever one is made. A binary that links failing_allocations.cpp has its global operator
// new (and new[], and their nothrow forms) go through here; as it replaces them, it is linked
// into a binary of its own.
#pragma once

namespace veskar::testing {

// The allocation made after `before` more have succeeded fails, and those after it succeed
// again.
void fail_one_allocation_after(long before) noexcept;
// Every allocation fails, until allocations_succeed().
void fail_every_allocation() noexcept;
void allocations_succeed() noexcept;

}  // namespace veskar::testing
