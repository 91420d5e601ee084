#pragma once

#include "MeanSquareWindow.h"

#include <array>
#include <atomic>

/** Momentary-loudness front end: ITU-R BS.1770 K-weighting of the left and right output, then a
    400 ms mean square per channel.

    The K-weighting is a high shelf (+4 dB above about 1.7 kHz) followed by a high-pass at about
    38 Hz, both bilinear-transformed for the current rate, so the response matches the published
    48 kHz filters at any rate. The momentary loudness in LUFS is
    10 * log10 (getMeanSquare (0) + getMeanSquare (1)) - 0.691.

    Threading: setSampleRate() and the processing run on the audio thread (setSampleRate() may
    allocate, see MeanSquareWindow); getMeanSquare() may be called from any thread.
*/
class VyrLufs
{
public:
    /** Direct-form-II biquad with a0 normalised to 1. */
    struct Coefficients
    {
        float a1 = 0.0f, a2 = 0.0f, b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    };

    VyrLufs() = default;

    //==============================================================================
    /** Computes the K-weighting for sampleRate (Hz, > 0) and starts both 400 ms windows from
        silence; the filter states are kept. May allocate. */
    void setSampleRate (float sampleRate);

    //==============================================================================
    /** Filters one left and one right sample and updates both mean squares. */
    void processSample (float left, float right) noexcept;

    /** Runs processSample() over a block; does nothing unless active (the engine passes its
        editor-showing flag). left and right may be the same channel. */
    void processBlock (const float* left, const float* right, int numSamples, bool active) noexcept;

    //==============================================================================
    /** K-weighted mean square of channel 0 (left) or 1 (right) over the last 400 ms. Any thread. */
    [[nodiscard]] float getMeanSquare (int channel) const noexcept;

    /** First stage of the K-weighting (high shelf). */
    [[nodiscard]] const Coefficients& getPreFilter() const noexcept { return preFilter; }

    /** Second stage of the K-weighting (high-pass). */
    [[nodiscard]] const Coefficients& getHighPass() const noexcept { return highPass; }

private:
    //==============================================================================
    struct BiquadState
    {
        float w1 = 0.0f, w2 = 0.0f;
    };

    struct ChannelState
    {
        BiquadState preFilterState;
        BiquadState highPassState;
    };

    static float processBiquad (const Coefficients& c, BiquadState& s, float x) noexcept;

    //==============================================================================
    std::array<MeanSquareWindow, 2> windows;
    Coefficients highPass;
    Coefficients preFilter;
    std::array<ChannelState, 2> channelStates;
    std::array<std::atomic<float>, 2> meanSquares {};
};
