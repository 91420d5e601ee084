// The replacement operator new and delete behind AllocationCounting.h, linked into each test binary.
#include "AllocationCounting.h"

#include <cstdlib>
#include <new>

// Out of line, so the compiler does not pair the inlined malloc and free with new and delete.
[[gnu::noinline]] void* operator new (std::size_t size)
{
    if (allocation_counting::enabled)
        ++allocation_counting::count;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// The standard library's temporary buffers (std::stable_sort) take the nothrow form: it must reach the
// same malloc, or a sanitizer sees its own allocation freed by ours.
[[gnu::noinline]] void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return ::operator new (size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

[[gnu::noinline]] void operator delete (void* p) noexcept
{
    if (allocation_counting::enabled && p != nullptr)
        ++allocation_counting::count;

    std::free (p);
}

[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept
{
    if (allocation_counting::enabled && p != nullptr)
        ++allocation_counting::count;

    std::free (p);
}
