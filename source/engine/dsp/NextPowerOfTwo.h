#pragma once

/** The smallest power of two at or above n; 1 for n of 1 or less. For transform and partition sizes
    in the kernels, which build without the framework (whose own nextPowerOfTwo gives 0 at n <= 0).
    n at most 2^30. */
[[nodiscard]] constexpr int nextPowerOfTwo (int n) noexcept
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
