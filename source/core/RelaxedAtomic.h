#pragma once

#include <atomic>

/** One value shared between threads where a whole read or write of that value is all that matters:
    loads and stores are relaxed, and any order against other values comes from a flag the writer
    raises after its stores. Reads and assignments look as they do for a plain value, so that code
    which reads a record's fields needs no change. */
template <typename T>
class RelaxedAtomic
{
public:
    constexpr explicit RelaxedAtomic (T initial = T()) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

    RelaxedAtomic& operator= (T newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator T() const noexcept { return load(); }

    [[nodiscard]] T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
