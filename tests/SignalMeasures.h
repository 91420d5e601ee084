#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

/** Largest magnitude of x over [from, to). */
inline float peak (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;

    for (size_t i = from; i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i]));

    return largest;
}

/** Largest second difference of x over [from, to), where both neighbours exist: how hard the
    waveform bends, a click's mark. */
inline float largestSecondDifference (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;

    for (size_t i = std::max<size_t> (from, 1); i < to && i + 1 < x.size(); ++i)
        largest = std::max (largest, std::abs (x[i + 1] - 2.0f * x[i] + x[i - 1]));

    return largest;
}
