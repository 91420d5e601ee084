#include "ProcessingMode.h"

#include "engine/dsp/NextPowerOfTwo.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Half the filter length in seconds. Low stays within about 3 ms of delay in all (with its
    partition) at 48 kHz; medium and high resolve bands an octave and two octaves lower. */
constexpr std::array<double, ProcessingMode::numModes> halfLengthSeconds { 0.0, 0.0016, 0.0637, 0.17 };

/** The partition in seconds: short for low, whose delay it adds to; long for the long filters.
    Every partition costs the same transforms per sample whatever its length, and the filter's
    length over it in spectrum products per sample: six partitions to the medium filter leave
    the products a small part of the cost. */
constexpr std::array<double, ProcessingMode::numModes> partitionSeconds { 0.0, 0.0013, 0.0213, 0.042 };
} // namespace

int ProcessingMode::halfFilterLength (Mode mode, double sampleRate) noexcept
{
    if (mode == zeroLatency)
        return 0;

    return std::max (16, (int) std::lround (halfLengthSeconds[(size_t) mode] * sampleRate));
}

int ProcessingMode::partitionSize (Mode mode, double sampleRate) noexcept
{
    if (mode == zeroLatency)
        return 0;

    return std::clamp (nextPowerOfTwo ((int) std::lround (partitionSeconds[(size_t) mode] * sampleRate)), 32, 8192);
}

int ProcessingMode::latencySamples (Mode mode, double sampleRate) noexcept
{
    return mode == zeroLatency ? 0 : halfFilterLength (mode, sampleRate) + partitionSize (mode, sampleRate);
}
