#pragma once

/** Allocation counting for the whole test binary, the modules it loads included. The replacement
    operator new and delete in AllocationCounting.cpp count an allocation or free only on a thread
    that switched counting on, so other tests and threads are unaffected; everything still goes
    through malloc as usual. */
namespace allocation_counting
{
inline thread_local bool enabled = false;
inline thread_local int count = 0;
} // namespace allocation_counting

/** Counts allocations and frees made on this thread while it lives. */
struct ScopedAllocationCount
{
    ScopedAllocationCount()
    {
        allocation_counting::count = 0;
        allocation_counting::enabled = true;
    }

    ~ScopedAllocationCount() { allocation_counting::enabled = false; }

    [[nodiscard]] int count() const noexcept { return allocation_counting::count; }
};
