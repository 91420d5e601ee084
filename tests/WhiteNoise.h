#pragma once

#include <random>
#include <vector>

/** n samples of uniform white noise in [-amplitude, amplitude); the same seed gives the same samples. */
inline std::vector<float> whiteNoise (size_t n, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-amplitude, amplitude);
    std::vector<float> v (n);

    for (auto& x : v)
        x = noise (random);

    return v;
}
