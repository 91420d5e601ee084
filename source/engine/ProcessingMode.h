#pragma once

#include <array>

/** The engine's processing modes: the zero-latency band chain, or the same curve applied as a
    symmetric (linear-phase) FIR at one of three resolutions. Host parameter "processing" holds the
    index.

    A linear-phase filter delays the signal by half its length. Its resolution, and so its length,
    follows from the lowest frequency at which it must still hold the band curve (80, 40 or 20 Hz):
    the lengths below are fixed in time, so they scale with the sample rate. Standard library only.
*/
struct ProcessingMode
{
    enum Mode
    {
        zeroLatency = 0,
        linearPhaseLow,
        linearPhaseMedium,
        linearPhaseHigh
    };

    static constexpr int numModes = 4;

    /** The parameter's and the menu's texts, by mode index. */
    static constexpr std::array<const char*, numModes> names { "Zero latency", "Linear phase low", "Linear phase medium",
                                                               "Linear phase high" };

    /** A mode index from a parameter value or a document, limited to the modes. */
    [[nodiscard]] static constexpr Mode fromIndex (int index) noexcept
    {
        return index <= 0 ? zeroLatency : (index >= numModes - 1 ? linearPhaseHigh : static_cast<Mode> (index));
    }

    /** Samples from the start of the filter to its centre tap at sampleRate Hz; 0 for zero latency. */
    [[nodiscard]] static int halfFilterLength (Mode mode, double sampleRate) noexcept;

    /** Samples the partitioned convolution collects before it runs a partition; a power of two. */
    [[nodiscard]] static int partitionSize (Mode mode, double sampleRate) noexcept;

    /** The delay the mode adds, in samples: the FIR's half length plus one partition (0 for zero
        latency). This is what the host is told. */
    [[nodiscard]] static int latencySamples (Mode mode, double sampleRate) noexcept;
};
