#pragma once

#include <cstdint>
#include <vector>

/** Running mean square over the last `length` samples (a rectangular window), constant work per
    sample whatever the length.

    Used for the 400 ms loudness windows and the 50 ms level window of each dynamic band.
    setLength() allocates when the window grows beyond anything it held before; processSample()
    never allocates.
*/
class MeanSquareWindow
{
public:
    /** Creates a window of lengthInSamples samples of silence (at least 1). Not real-time safe. */
    explicit MeanSquareWindow (std::uint64_t lengthInSamples = 1);

    //==============================================================================
    /** Replaces the window by lengthInSamples samples of silence (at least 1). Allocates only when
        the window grows beyond its largest length so far. */
    void setLength (std::uint64_t lengthInSamples);

    /** Adds one sample and returns the mean of the squares of the last getLength() samples, samples
        before the first counting as 0. Real-time safe. */
    float processSample (float x) noexcept;

    /** processSample for n samples in turn: meanSquares[i] = processSample (x[i]). */
    void processBlock (const float* x, float* meanSquares, int n) noexcept;

    [[nodiscard]] std::uint64_t getLength() const noexcept { return length; }

private:
    //==============================================================================
    float step (float x) noexcept;

    std::uint64_t length = 1;
    double inverseLength = 1.0;
    std::vector<float> squares; ///< each a float product, held exactly in float
    std::uint64_t writeIndex = 0;
    double sum = 0.0;
};
