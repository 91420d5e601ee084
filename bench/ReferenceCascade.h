#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <random>
#include <vector>

/** N trapezoidal state-variable sections in series, double state, one channel after the other. */
class ReferenceCascade
{
public:
    static constexpr int maxSections = 128;

    explicit ReferenceCascade (int numSections) : count (std::min (numSections, maxSections))
    {
        for (auto& s : sections)
        {
            const double g = 0.0654, k = 1.0; // about 1 kHz at 48 kHz, Q 1
            s.a1 = 1.0 / (g * (g + k) + 1.0);
            s.a2 = s.a1 * g;
            s.a3 = s.a2 * g;
            s.m0 = 1.0;
            s.m1 = 0.5;
        }
    }

    void process (float* samples, int n, int channel)
    {
        for (int i = 0; i < n; ++i)
        {
            double x = samples[i];
            for (int j = 0; j < count; ++j)
            {
                auto& s = sections[(size_t) j];
                double& ic1 = s.ic1[channel];
                double& ic2 = s.ic2[channel];
                const double e = x - ic2;
                const double bp = s.a1 * ic1 + s.a2 * e;
                const double lp = ic2 + s.a2 * ic1 + s.a3 * e;
                ic1 = 2.0 * bp - ic1;
                ic2 = 2.0 * lp - ic2;
                x = s.m0 * x + s.m1 * bp + s.m2 * lp;
            }
            samples[i] = (float) x;
        }
    }

private:
    struct Section
    {
        double a1 = 1, a2 = 0, a3 = 0, m0 = 1, m1 = 0, m2 = 0;
        double ic1[2] = {}, ic2[2] = {};
    };
    std::array<Section, maxSections> sections;
    int count;
};

/** One block of white noise (fixed seed) shared by the candidate and the reference loop. */
inline std::vector<float> makeNoiseBlock (int numSamples)
{
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> block ((size_t) numSamples);
    for (auto& x : block)
        x = noise (random);
    return block;
}

/** Seconds taken by one stereo block of the candidate and of the reference loop, on the same input. */
struct BlockTimes
{
    double candidate, reference;
};

/** Times process (left, right, n) and then the reference loop over both channels, each on a fresh
    copy of input in the caller's buffers (kept warm across iterations). Timing both in the same
    iteration keeps their ratio meaningful on a noisy machine. */
template <typename Process>
BlockTimes timeAgainstReference (Process&& process, ReferenceCascade& reference, const std::vector<float>& input,
                                 std::vector<float>& left, std::vector<float>& right)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [] (Clock::duration d) { return std::chrono::duration<double> (d).count(); };
    const auto n = (int) input.size();

    left = input;
    right = input;
    const auto t0 = Clock::now();
    process (left.data(), right.data(), n);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize (left.data());
    benchmark::DoNotOptimize (right.data());

    left = input;
    right = input;
    const auto t2 = Clock::now();
    reference.process (left.data(), n, 0);
    reference.process (right.data(), n, 1);
    const auto t3 = Clock::now();
    benchmark::DoNotOptimize (left.data());
    benchmark::DoNotOptimize (right.data());

    return { seconds (t1 - t0), seconds (t3 - t2) };
}
